#pragma once
// The bases of the dashboard objects (KPI boxes, Pareto charts, shift tables,
// line-cycle charts), which evaluate all features of the project, or of one group,
// rather than one feature.
//
// TKXCustomDashboardObj rates measurements. Every measured value has status bits
// (ZelStatistics::as*); a rated status replaces a missing or unreasonable value's
// status by what the station's rule for unmeasured characteristics makes of it, and
// a measurement's status is the worst rated status of its values by a fixed
// ranking. Statuses that the ranking does not list (composites such as $24 for a
// value without tolerance limits) never decide a measurement.
//
// TKXCustomShiftObj adds the shift configuration: windows of shifts, found at the
// present moment in whole seconds, so that no moment falls between two shifts. A
// configuration that cannot be read (an unreadable time) yields "no shift" and is
// reported once, never on every repaint.
//
// Dashboards are repainted on every mouse move while a page is edited, so the
// selected measurements with their statuses are kept until the data change: until
// the index's records change, the feature model gains or loses values, or the
// container announces changed data through UpdateData.
#include "core/common/KXConst.h"
#include "core/features/ZelStatistics.h"
#include "core/platform/KxDateTime.h"
#include "core/platform/KxRecordTable.h"
#include "layout/objects/KXGraphObjects.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

class TChar;
class TFeature;
class TFeatureList;
class TKXShiftConfig;

namespace kx {
class TKxCursor;
}

namespace KXDashboardObj {

// Bounds of the counts that layout files give the dashboard objects: a value beyond
// them would make every repaint step through millions of shifts or allocate millions
// of cells. Counts are kept within 0..bound on reading and in the property writers.
inline constexpr int MaxDayCount = 366;
inline constexpr int MaxShiftCount = 1000;
inline constexpr int MaxCycleCount = 99; // row labels have room for two digits
inline constexpr int MaxDetailShiftCount = 100;
int BoundedCount(int value, int maxCount);

// The present moment (kx::Now) truncated to the whole second, the time every shift
// look-up of the dashboards is made at. Shifts run from their start up to, not
// including, their end at whole seconds; a moment in whole seconds lies in exactly
// one shift of a gapless schema, also in the last second before a shift change.
kx::TDateTime CurrentTime();

// count × 100 / total, computed in this order so that a share that is exactly a limit
// (29 of 50 against 58 %) is not decided by a rounding artefact; NaN when total ≤ 0.
double Percent(int count, int total);

// --- problems of the shift configuration ---------------------------------------------------
// A dashboard that meets a shift configuration it cannot read goes on as if there were
// no shift. The problem is reported once per distinct text for the whole run: a line
// "Shift configuration" in the session log and a call of the handler (the application
// shows a message), so a broken Shifts.ini does not raise on every repaint.
void ReportShiftConfigProblem(const QString &text);
// The handler that shows a problem to the user; none by default.
void SetShiftConfigProblemHandler(std::function<void(const QString &text)> handler);
// The problems reported so far, oldest first; empty while the configuration reads.
QStringList ShiftConfigProblems();
// Forgets the reported problems, so that those of a configuration just edited or
// reloaded are reported again.
void ForgetShiftConfigProblems();

} // namespace KXDashboardObj

// One shift of a schema: its key (id), caption, the offset it was found at relative
// to the shift holding the moment asked for, and its window.
struct TKXShiftWindow
{
    QString Id;
    QString Caption;
    int Offset = 0;
    kx::TDateTime StartTime = 0;
    kx::TDateTime EndTime = 0;
    // The window in whole seconds (kx::DateTimeToSeconds), for testing many moments.
    std::int64_t StartSecond = 0;
    std::int64_t EndSecond = 0;

    // StartTime ≤ time < EndTime, compared at whole seconds.
    bool Contains(kx::TDateTime time) const;
    bool ContainsSecond(std::int64_t second) const { return StartSecond <= second && second < EndSecond; }
};

// How many measurements (or values) of a set are good: Count of Total.
struct TKXPercentValues
{
    int Count = 0; // those whose status equals the object's KPI status
    int Total = 0; // those rated
    // KXDashboardObj::Percent(Count, Total).
    double Percent() const;
};

// One selected record of the measurement index with its measurement status.
struct TKXRatedMeasurement
{
    kx::TKxRecordId Record; // in the index's table: for reading further fields (USER1..)
    kx::TDateTime Date = 0; // DATE
    // The whole second of DATE; NoSecond when DATE is no valid date (in no window).
    std::int64_t DateSecond = NoSecond;
    uint32_t Status = 0; // the measurement status of its MEASID

    static constexpr std::int64_t NoSecond = std::numeric_limits<std::int64_t>::min();
};

// What a dashboard object evaluates: the project's measuring points and the records
// of its measurement index (a cursor with the fields MEASID, DATE and SELECTED, as the
// index's DataSet shows them: its order and filter). Neither is owned.
struct TKXDashboardSource
{
    const TFeatureList *Points = nullptr;
    const kx::TKxCursor *Records = nullptr;
};

class TKXCustomDashboardObj : public TKXCustomObj
{
public:
    static const TKXObjClassInfo ClassInfo;

    // A new object starts with the OK colour $00F000 and the NOK colour $0000F0 (an
    // object read from a file then takes its stored colours, also an explicit 0).
    explicit TKXCustomDashboardObj(TKXProject *project = nullptr);
    ~TKXCustomDashboardObj() override;

    TKXCustomObjClass ClassType() const override;

    // --- properties ------------------------------------------------------------------------
    // The group whose features are evaluated; empty: every group. Set by the container.
    const QString &GroupName() const { return m_groupName; }
    void SetGroupName(const QString &value);
    // Class-library colours of good and bad figures (object string fields 24 and 25).
    TColor OKColor() const { return m_okColor; }
    void SetOKColor(TColor value) { m_okColor = value; }
    TColor NOKColor() const { return m_nokColor; }
    void SetNOKColor(TColor value) { m_nokColor = value; }
    // The OK percentage a figure must reach to count as good (80); set by the
    // application, not stored.
    double OKLimit() const { return m_okLimit; }
    void SetOKLimit(double value) { m_okLimit = value; }
    // How a missing value is rated (and, in the KPI box, a valid value without
    // tolerance limits); set by the application, not stored.
    TUnmeasuredChars UnmeasuredChars() const { return m_unmeasuredChars; }
    void SetUnmeasuredChars(TUnmeasuredChars value);
    TUnmeasuredChars CharsWithoutSpecs() const { return m_charsWithoutSpecs; }
    void SetCharsWithoutSpecs(TUnmeasuredChars value);

    // --- data ------------------------------------------------------------------------------
    // The points and records evaluated: those given to SetDataSource, else the
    // project's points and its measurement index's DataSet (none without a project).
    TKXDashboardSource DataSource() const;
    // Evaluate other data than the project's (tests, previews); none and none returns
    // to the project's.
    void SetDataSource(const TFeatureList *points, const kx::TKxCursor *records);
    // The group restriction: the object's group is empty, the feature's group is empty,
    // or the two are equal (letter case counting).
    bool FeatureTakesPart(const TFeature &feature) const;

    // --- rating ----------------------------------------------------------------------------
    // The position of a status in the ranking from best to worst; -1 for a status the
    // ranking does not list. Usual ranking: 0, 4, $20, 1, $400, $40, $100, $800; when
    // unmeasured characteristics are rated OK: 0, 4, 1, $400, $20, $40, $100, $800.
    int StatusRank(uint32_t status) const;
    // A value's status as rated: unchanged unless the value is missing (exactly 1) or
    // unreasonable ($800 set); those become 0 (ucIgnore), $20 (ucRatedOK), $100
    // (ucRatedNOK) or stay as they are (ucUnrated).
    uint32_t RatedStatus(uint32_t status) const;
    // `a` when `b` ranks below it, else `b`.
    uint32_t WorseStatus(uint32_t a, uint32_t b) const;
    // The worst rated status of the values of a measurement over the characteristics
    // that take part, in list order, starting from 0 and ending at the first status of
    // $100 or more. 0 for a measurement without values. Computed on each call (one
    // look-up per characteristic): for the selected records, RatedMeasurements keeps them.
    uint32_t MeasurementStatus(const QString &measID) const;
    // The records with SELECTED = 1 in the order of the records cursor, each with its
    // measurement status. Kept until the data change; valid until the next call.
    const std::vector<TKXRatedMeasurement> &RatedMeasurements() const;
    // A number that changes whenever the data evaluated may have changed: the index's
    // records or their filter, the number of values or of selected values in the
    // feature model, the points or records given, the rating rules or the group, or a
    // call of UpdateData. Costs one pass over the characteristics; results kept by a
    // descendant under this number are valid while it stays.
    std::uint64_t DataGeneration() const;

    // NOKColor when `percent` is below OKLimit or the limit is missing, else OKColor.
    TColor OKLimitColor(double percent) const;

    // --- layout object ---------------------------------------------------------------------
    QString GetFieldAsString(TObjField field) const override;
    void SetFieldAsString(TObjField field, const QString &value) override;
    bool IsDashboardObj() const override;
    // The data changed: starts a new data generation. Descendants that compute here
    // call it first.
    void UpdateData() override;

protected:
    // Starts a new data generation: what was computed from the data is forgotten.
    void InvalidateData();
    // The characteristics of the points that take part, in list order.
    std::vector<const TChar *> CharsTakingPart() const;

private:
    // What the data generation was taken from; a change of any of these starts a new one.
    struct TDataKey
    {
        const void *Points = nullptr;
        const void *Table = nullptr;
        std::uint64_t DataVersion = 0;
        QString Filter;
        bool Filtered = false;
        qint64 ValueCount = 0;
        qint64 SelectedValueCount = 0;
        bool operator==(const TDataKey &) const = default;
    };
    TDataKey CurrentDataKey(const TKXDashboardSource &source) const;
    uint32_t MeasurementStatus(const QString &measID, const std::vector<const TChar *> &chars) const;
    void RebuildRatedMeasurements(const TKXDashboardSource &source) const;
    // The measurement status of every row of `rowOfMeasID`, by row.
    std::vector<uint32_t> MeasurementStatuses(const QHash<QString, int> &rowOfMeasID,
                                              const std::vector<const TChar *> &chars) const;

    QString m_groupName;
    TColor m_okColor;
    TColor m_nokColor;
    double m_okLimit = 80.0;
    TUnmeasuredChars m_unmeasuredChars = ucIgnore;
    TUnmeasuredChars m_charsWithoutSpecs = ucIgnore;
    // Best to worst; rebuilt whenever a rating rule is written.
    std::vector<uint32_t> m_statusRanking;

    const TFeatureList *m_sourcePoints = nullptr;
    const kx::TKxCursor *m_sourceRecords = nullptr;

    mutable bool m_dataKeyValid = false;
    mutable TDataKey m_dataKey;
    mutable std::uint64_t m_dataGeneration = 0;
    mutable std::uint64_t m_ratedGeneration = 0; // of m_ratedMeasurements; 0: none
    mutable std::vector<TKXRatedMeasurement> m_ratedMeasurements;
};

class TKXCustomShiftObj : public TKXCustomDashboardObj
{
public:
    static const TKXObjClassInfo ClassInfo;

    explicit TKXCustomShiftObj(TKXProject *project = nullptr);
    ~TKXCustomShiftObj() override;

    TKXCustomObjClass ClassType() const override;

    // The name of the shift schema evaluated (object string field 14).
    const QString &ShiftType() const { return m_shiftType; }
    void SetShiftType(const QString &value) { m_shiftType = value; }
    // The shift configuration; not owned. One without any schema is given the default
    // schemas (which also writes its file; a file that cannot be written is reported
    // once and the schemas stay in memory).
    TKXShiftConfig *ShiftConfig() const { return m_shiftConfig; }
    void SetShiftConfig(TKXShiftConfig *value);
    // The status the shift table and the line-cycle chart count as good ($20).
    uint32_t KPI() const { return m_kpi; }
    void SetKPI(uint32_t value) { m_kpi = value; }

    // --- shifts ----------------------------------------------------------------------------
    // The shift of `schema` that holds `time`, moved by `shiftOffset` shifts (negative:
    // earlier). Nothing without a configuration, for an unknown schema, for a moment in
    // no shift, and for a configuration whose times cannot be read (reported once).
    std::optional<TKXShiftWindow> FindShift(const QString &schema, kx::TDateTime time, int shiftOffset) const;
    // FindShift at the present moment in whole seconds (KXDashboardObj::CurrentTime).
    std::optional<TKXShiftWindow> CurrentShift(const QString &schema, int shiftOffset = 0) const;
    // The number of shifts of a schema; 0 without a configuration.
    int ShiftCount(const QString &schema) const;
    // The position of a shift (its id) in the schema's key order; -1 when absent.
    int ShiftPosition(const QString &schema, const QString &id) const;

    // Counts one rated measurement of a shift: a missing one (status 1) only under
    // ucUnrated (Total) or ucRatedOK (Total, and Count when the KPI status is 1); any
    // other adds to Total, and to Count when it equals the KPI status.
    void CountMeasurement(uint32_t status, TKXPercentValues &values) const;

    // --- layout object ---------------------------------------------------------------------
    QString GetFieldAsString(TObjField field) const override;
    void SetFieldAsString(TObjField field, const QString &value) override;
    TObjType ObjType() const override;

private:
    QString m_shiftType;
    TKXShiftConfig *m_shiftConfig = nullptr;
    uint32_t m_kpi = ZelStatistics::asInTolerance;
};
