#pragma once
// What a project measures: measuring points (features), their characteristics,
// each with its definition and its measured values, and the table of gauge
// algorithms from which a characteristic's source channel is derived.
// Names of points, characteristics and groups compare exactly, letter case included.
#include "core/features/KXActuals.h"
#include "core/platform/KxObjectList.h"

#include <QChar>
#include <QHash>
#include <QPoint>
#include <QString>
#include <QVarLengthArray>
#include <unordered_map>
#include <array>
#include <limits>
#include <memory>

namespace KXFeature {

// Gauge algorithms have ids 1 to 24; 12, 15 and 18 are unused.
// The name of an id, empty for an unused or unknown one.
QString AlgorithmName(int id);
// The first id whose name equals the text exactly; -1 when none does.
int AlgorithmFromName(const QString &text);
// The output channels of an id: the count followed by the channel names, all
// separated by "|" ("3|MinGap|ProjGap|Angle"); empty for an unused or unknown id.
QString AlgorithmChannels(int id);

} // namespace KXFeature

// The definition of a characteristic: one row of the project's characteristic table.
class TKXChar
{
public:
    const QString &LabelName() const { return m_labelName; }
    void SetLabelName(const QString &value) { m_labelName = value; }
    const QString &Formula() const { return m_formula; }
    // Also sets the source index: the formula's digits read as a number ("=S3" gives 3).
    void SetFormula(const QString &value);
    const QString &Feature() const { return m_feature; }
    void SetFeature(const QString &value) { m_feature = value; }
    // `Feature` when set, else `Source`.
    QString CharType() const;

    // Tolerance limits are absolute values.
    double Min_Value() const { return m_minValue; }
    void SetMin_Value(double value) { m_minValue = value; }
    double Nom_Value() const { return m_nomValue; }
    void SetNom_Value(double value) { m_nomValue = value; }
    double Max_Value() const { return m_maxValue; }
    void SetMax_Value(double value) { m_maxValue = value; }
    double RMin_Value() const { return m_rMinValue; }
    void SetRMin_Value(double value) { m_rMinValue = value; }
    double RMax_Value() const { return m_rMaxValue; }
    void SetRMax_Value(double value) { m_rMaxValue = value; }
    double Offset() const { return m_offset; }
    void SetOffset(double value) { m_offset = value; }
    double Scale() const { return m_scale; }
    void SetScale(double value) { m_scale = value; }

    // The gauge algorithm: its name, optionally followed by "(" and arguments.
    const QString &Algorithm() const { return m_algorithm; }
    void SetAlgorithm(const QString &value) { m_algorithm = value; }
    const QString &BMP_Image() const { return m_bmpImage; }
    void SetBMP_Image(const QString &value) { m_bmpImage = value; }
    int BMP_ImageIndex() const { return m_bmpImageIndex; }
    void SetBMP_ImageIndex(int value) { m_bmpImageIndex = value; }
    int BMP_Col() const { return m_bmpCol; }
    void SetBMP_Col(int value) { m_bmpCol = value; }
    int BMP_Row() const { return m_bmpRow; }
    void SetBMP_Row(int value) { m_bmpRow = value; }
    int BMLabelX() const { return m_bmLabelX; }
    void SetBMLabelX(int value) { m_bmLabelX = value; }
    int BMLabelY() const { return m_bmLabelY; }
    void SetBMLabelY(int value) { m_bmLabelY = value; }
    int BMP_Angle() const { return m_bmpAngle; }
    void SetBMP_Angle(int value) { m_bmpAngle = value; }
    bool KXSelect() const { return m_kxSelect; }
    void SetKXSelect(bool value) { m_kxSelect = value; }
    const QString &WaitPoint() const { return m_waitPoint; }
    void SetWaitPoint(const QString &value) { m_waitPoint = value; }
    bool DisableOutput() const { return m_disableOutput; }
    void SetDisableOutput(bool value) { m_disableOutput = value; }
    int TagState() const { return m_tagState; }
    void SetTagState(int value) { m_tagState = value; }
    int NDecimals() const { return m_nDecimals; }
    void SetNDecimals(int value) { m_nDecimals = value; }
    const QString &ShortDesc() const { return m_shortDesc; }
    void SetShortDesc(const QString &value) { m_shortDesc = value; }
    const QString &PickList() const { return m_pickList; }
    void SetPickList(const QString &value) { m_pickList = value; }
    const QString &LogProfiles() const { return m_logProfiles; }
    void SetLogProfiles(const QString &value) { m_logProfiles = value; }
    const QString &Depends() const { return m_depends; }
    void SetDepends(const QString &value) { m_depends = value; }
    const QString &GroupName() const { return m_groupName; }
    void SetGroupName(const QString &value) { m_groupName = value; }
    const QString &PointName() const { return m_pointName; }
    void SetPointName(const QString &value) { m_pointName = value; }
    const QString &DrawList() const { return m_drawList; }
    void SetDrawList(const QString &value) { m_drawList = value; }
    const QString &MA() const { return m_ma; }
    void SetMA(const QString &value) { m_ma = value; }
    const QString &GV() const { return m_gv; }
    void SetGV(const QString &value) { m_gv = value; }
    const QString &SS() const { return m_ss; }
    void SetSS(const QString &value) { m_ss = value; }
    const QString &HC() const { return m_hc; }
    void SetHC(const QString &value) { m_hc = value; }
    const QString &LT() const { return m_lt; }
    void SetLT(const QString &value) { m_lt = value; }
    const QString &ScanOptions() const { return m_scanOptions; }
    void SetScanOptions(const QString &value) { m_scanOptions = value; }
    // 1-based number of the row among the table's data rows.
    int ID() const { return m_id; }
    void SetID(int value) { m_id = value; }
    const QString &IDText() const { return m_idText; }
    void SetIDText(const QString &value) { m_idText = value; }
    const QString &Gage() const { return m_gage; }
    void SetGage(const QString &value) { m_gage = value; }
    const QString &LimitFlag() const { return m_limitFlag; }
    void SetLimitFlag(const QString &value) { m_limitFlag = value; }
    const QString &Project() const { return m_project; }
    void SetProject(const QString &value) { m_project = value; }
    const QString &ProjectShortDesc() const { return m_projectShortDesc; }
    void SetProjectShortDesc(const QString &value) { m_projectShortDesc = value; }
    // The source channel; when empty it is derived from the algorithm and the
    // source index on each read until that gives a name.
    QString Source() const;
    void SetSource(const QString &value) { m_source = value; }
    // The formula's digits as a number, -1 when it holds none.
    int SourceIndex() const { return m_sourceIndex; }

    // Values kept for the gauge's own use: C_Field, S_Field and GText at 1..4,
    // XData at 1..3. Reading outside gives an empty value; writing there is ignored.
    QChar GetC_Field(int index) const;
    void SetC_Field(int index, QChar value);
    QString GetS_Field(int index) const;
    void SetS_Field(int index, const QString &value);
    QString GetGText(int index) const;
    void SetGText(int index, const QString &value);
    QString GetXData(int index) const;
    void SetXData(int index, const QString &value);

private:
    QString DeriveSource() const;

    QString m_labelName;
    QString m_formula;
    QString m_feature;
    double m_minValue = 0;
    double m_nomValue = 0;
    double m_maxValue = 0;
    double m_rMinValue = std::numeric_limits<double>::quiet_NaN();
    double m_rMaxValue = std::numeric_limits<double>::quiet_NaN();
    double m_offset = 0;
    double m_scale = 0;
    QString m_algorithm;
    QString m_bmpImage;
    int m_bmpImageIndex = 0;
    int m_bmpCol = 0;
    int m_bmpRow = 0;
    int m_bmLabelX = 0;
    int m_bmLabelY = 0;
    int m_bmpAngle = 0;
    bool m_kxSelect = false;
    QString m_waitPoint;
    bool m_disableOutput = false;
    int m_tagState = 0;
    int m_nDecimals = 0;
    QString m_shortDesc;
    QString m_pickList;
    QString m_logProfiles;
    QString m_depends;
    QString m_groupName;
    QString m_pointName;
    QString m_drawList;
    QString m_ma;
    QString m_gv;
    QString m_ss;
    QString m_hc;
    QString m_lt;
    QString m_scanOptions;
    int m_id = 0;
    QString m_idText;
    QString m_gage;
    QString m_limitFlag;
    QString m_project;
    QString m_projectShortDesc;
    mutable QString m_source; // derived on read while empty
    int m_sourceIndex = -1;

    std::array<QChar, 4> m_cField{};
    std::array<QString, 4> m_sField;
    std::array<QString, 4> m_gText;
    std::array<QString, 3> m_xData;
};

// One characteristic: its definition, its measured values and their statistics.
class TChar
{
public:
    TChar();
    ~TChar();
    TChar(const TChar &) = delete;
    TChar &operator=(const TChar &) = delete;

    // The "LABEL" of the characteristic's table row.
    const QString &Name() const { return m_name; }
    void SetName(const QString &value) { m_name = value; }
    TKXChar &KX() { return *m_kx; }
    const TKXChar &KX() const { return *m_kx; }
    TActuals &Actuals() { return *m_actuals; }
    const TActuals &Actuals() const { return *m_actuals; }

    // Mask limits, NaN unless the project masks unreasonable values.
    double LMask() const { return m_lMask; }
    void SetLMask(double value) { m_lMask = value; }
    double UMask() const { return m_uMask; }
    void SetUMask(double value) { m_uMask = value; }

    // The definition's decimals; setting them sets the values' decimals too.
    int Decimals() const { return m_kx->NDecimals(); }
    void SetDecimals(int value);

    // Adds a value with its status against the definition's tolerance and
    // reasonable limits and the mask limits; returns its index in the values.
    int AddActual(const QString &AMeasID, kx::TDateTime ADate, double AValue, const QString &AScanFileName);
    int AddActual(TMeasIDs::TRef AMeasID, kx::TDateTime ADate, double AValue, QStringView AScanFileName);
    // The status AddActual gives a value; safe on any thread while the limits stay.
    uint32_t ActualStatusOf(double AValue) const;
    // Adds a value of that status whose scan-file name is formed from the id (stem, "_"
    // and `scanSuffix`, see TActuals::AddFormed).
    int AddFormedActual(TMeasIDs::TRef AMeasID, kx::TDateTime ADate, double AValue, uint32_t status,
                        QStringView scanSuffix)
    {
        return m_actuals->AddFormed(AMeasID, status, scanSuffix, AValue, ADate);
    }
    void SelectMeasID(const QString &AMeasID) { m_actuals->SelectMeasID(AMeasID); }
    void UnselectMeasID(const QString &AMeasID) { m_actuals->UnselectMeasID(AMeasID); }
    // Unselects every value; the statistics become NaN and are up to date.
    void ClearSelection();

    // Statistics of the selected values in the sums (see TActuals). Every reader
    // gives the figures of the current values, limits and selection.
    double Xbar() const { return m_actuals->Mean(); }
    double S() const { return m_actuals->StdDev(); }
    double Cp() const;
    double Cpk() const;
    double Min() const { return m_actuals->Min(); }
    double Max() const { return m_actuals->Max(); }
    // Max - Min, NaN when either is missing.
    double Range() const;
    int OKCount() const { return m_actuals->OKCount(); }
    int NOKCount() const { return m_actuals->NOKCount(); }
    bool HasNOKActuals() const { return NOKCount() > 0; }

    // True while the figures match the values; readers rebuild them when not.
    bool StatsValid() const { return !m_actuals->StatsDirty(); }
    void InvalidateStats() { m_actuals->InvalidateStats(); }
    // Rebuilds the figures when they are out of date, or always with ForceRefresh.
    void UpdateStats(bool ForceRefresh);

private:
    QString m_name;
    std::unique_ptr<TKXChar> m_kx;
    std::unique_ptr<TActuals> m_actuals;
    double m_lMask = std::numeric_limits<double>::quiet_NaN();
    double m_uMask = std::numeric_limits<double>::quiet_NaN();
};

// The characteristics of one point, in table order.
class TCharList : public kx::TObjectList<TChar>
{
public:
    TChar *Find(const QString &ACharName) const;
    int IndexOf(const QString &ACharName) const;
    TChar *FindCharType(const QString &ACharType) const;
    TChar *FindFeature(const QString &AFeatName) const;
    // A new characteristic of that name (its definition's LabelName too), appended.
    TChar *NewChar(const QString &ACharName);
    TChar *FindOrCreate(const QString &ACharName);
    // The number of characteristics with at least one NOK value.
    int NOKCount() const;
};

// One measuring point.
class TFeature
{
public:
    TFeature() = default;
    TFeature(const TFeature &) = delete;
    TFeature &operator=(const TFeature &) = delete;

    const QString &Name() const { return m_name; }
    void SetName(const QString &value) { m_name = value; }
    const QString &GroupName() const { return m_groupName; }
    void SetGroupName(const QString &value) { m_groupName = value; }
    // The project file (name without extension) that defines the point; empty
    // matches any project file in searches.
    const QString &SEQName() const { return m_seqName; }
    void SetSEQName(const QString &value) { m_seqName = value; }
    const QString &Project() const { return m_project; }
    void SetProject(const QString &value) { m_project = value; }

    TCharList &Chars() { return m_chars; }
    const TCharList &Chars() const { return m_chars; }
    int CharCount() const { return m_chars.Count(); }
    // The first algorithm set among the characteristics, else empty.
    QString Algorithm() const;
    // The first characteristic's label position on the part picture; (-1, -1)
    // when the point has no characteristics.
    QPoint LinePos() const;
    bool HasNOKChars() const;

private:
    QString m_name;
    QString m_groupName;
    QString m_seqName;
    QString m_project;
    TCharList m_chars;
};

// The project's measuring points, in order of creation.
class TFeatureList : public kx::TObjectList<TFeature>
{
public:
    // The first point of that group and name whose project file is ASEQName or empty.
    TFeature *Find(const QString &ASEQName, const QString &AGroup, const QString &AFeatureName) const;
    int IndexOf(const QString &ASEQName, const QString &AGroup, const QString &AFeatureName) const;
    TFeature *NewFeature(const QString &ASEQName, const QString &AGroupName, const QString &AFeatureName);
    TFeature *FindOrCreate(const QString &ASEQName, const QString &AGroupName, const QString &AFeatureName);
    // The first characteristic named CharName in a point whose project file is
    // ASEQName or empty, whose name is AFeatureName (any point when that is empty)
    // and whose group is AGroup (any group when either is empty).
    TChar *FindChar(const QString &ASEQName, const QString &AGroup, const QString &AFeatureName,
                    const QString &CharName) const;

    // On every characteristic of every point, in list order.
    void ClearActuals();
    // Room for `more` values in every characteristic, before reading that many files.
    void ReserveActuals(int more);
    void ClearSelection();
    void UnselectAllMeasIDs();
    void SelectMeasID(const QString &MeasID);
    void UnselectMeasID(const QString &MeasID);
    void DeleteMeasID(const QString &MeasID);
    void InvalidateStats();
    void UpdateStats(bool ForceRefresh);

private:
    template <typename Operation>
    void ForEachChar(Operation operation);
};

// FindChar over a feature list for many look-ups: the points indexed by name, so a
// look-up by point name tests only the points of that name instead of walking every
// point. It gives what FindChar gives for the list as it was when the lookup was made;
// build a new one after the list changes.
class TCharLookup
{
public:
    explicit TCharLookup(const TFeatureList &features);
    TChar *FindChar(const QString &ASEQName, const QString &AGroup, const QString &AFeatureName,
                    const QString &CharName) const;

private:
    const TFeatureList &m_features;
    // A hash of the characters alone: readers look up a point name per line of every
    // file, and the names are short.
    struct TNameHash
    {
        size_t operator()(QStringView name) const noexcept;
    };
    // The points of each name, in list order (nearly always one), by views of the names
    // as they were (m_names holds them).
    QStringList m_names;
    std::unordered_map<QStringView, QVarLengthArray<const TFeature *, 1>, TNameHash> m_byName;
};
