#pragma once
// The open project: it loads a project file (".seq" or ".mseq") with its companion
// files — the format file, the user-field file and the group pictures — and holds what
// they define: the measuring points with their characteristics, the groups (pages), the
// characteristic types and the user fields. It owns the measurement index of the
// project's measurement files, answers the header, footer and filter fields that pages
// show, and packs itself into an export archive.
//
// A load always starts from an empty project: nothing that one project file set (name,
// short description, format file, companion files, user fields, lines, points, groups)
// survives into the next, also when the next one cannot be read.
#include "core/common/KXConst.h"
#include "core/measurements/KXData.h"
#include "core/features/KXFeature.h"
#include "core/project/KXFormatFile.h"
#include "core/project/KXGroup.h"
#include "core/project/KXProjectFile.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace kx {
class TKxZipWriter;
}

// What went wrong while loading a project file; the load goes on after each of these
// unless the file itself cannot be read.
enum TSEQResult : int {
    seqOK,
    seqAmbiguousPoints, // never produced: rows naming the same point and label merge
    seqFMSError,        // the shared format file cannot be read
    seqFMTError,        // the project's format file is missing or cannot be read
    seqReadError,       // the project file is missing or cannot be read: nothing was loaded
};

// A set of load results, held in one byte with result v at bit v (as scripts see it).
class TSEQResults
{
public:
    constexpr TSEQResults() = default;
    constexpr TSEQResults(std::initializer_list<TSEQResult> results)
    {
        for (TSEQResult result : results)
            Include(result);
    }
    constexpr bool Contains(TSEQResult result) const { return (m_bits >> result & 1u) != 0; }
    constexpr void Include(TSEQResult result) { m_bits = std::uint8_t(m_bits | 1u << result); }
    constexpr bool IsEmpty() const { return m_bits == 0; }
    constexpr std::uint8_t Bits() const { return m_bits; }
    constexpr bool operator==(const TSEQResults &) const = default;

private:
    std::uint8_t m_bits = 0;
};

// The settings the project takes from the station's settings record, under the
// record's field names. ProjectSettingsOf copies them from the full record.
struct TKXProjectSettings
{
    bool ClearFiltersAfterProjectChange = false;
    std::uint8_t Decimals = 1;
    int SEQEncoding = 0; // 0 by byte-order mark, 1 ANSI, 2 UTF-8
    QString FMSFile;
    bool MaskUnreasonable = false;
    QString SeqDir;
    QChar SeqFieldSeparator = u'\t';
    // For the measurement index:
    TKXCharIdent MeasCharIdentification = ciGroupLabel;
    QString MeasDir;
    int MeasEncoding = 0; // as SEQEncoding
    int MeasMaxFileCount = 125;
    TKXScanFileNameFormat ScanFileNameFormat = sffCharId;
};

// The project's share of any settings record that has these fields.
template <typename TSettings>
TKXProjectSettings ProjectSettingsOf(const TSettings &settings)
{
    TKXProjectSettings s;
    s.ClearFiltersAfterProjectChange = settings.ClearFiltersAfterProjectChange;
    s.Decimals = settings.Decimals;
    s.SEQEncoding = settings.SEQEncoding;
    s.FMSFile = settings.FMSFile;
    s.MaskUnreasonable = settings.MaskUnreasonable;
    s.SeqDir = settings.SeqDir;
    s.SeqFieldSeparator = settings.SeqFieldSeparator;
    s.MeasCharIdentification = settings.MeasCharIdentification;
    s.MeasDir = settings.MeasDir;
    s.MeasEncoding = settings.MeasEncoding;
    s.MeasMaxFileCount = settings.MeasMaxFileCount;
    s.ScanFileNameFormat = settings.ScanFileNameFormat;
    return s;
}

class TKXProject
{
public:
    TKXProject();
    ~TKXProject();
    TKXProject(const TKXProject &) = delete;
    TKXProject &operator=(const TKXProject &) = delete;

    // --- settings ---
    void ApplySettings(const TKXProjectSettings &ASettings);

    // --- loading ---
    // Loads a project file in place of the current project and returns what went wrong
    // (KXConst::SEQResultsToText makes the message). A file that is missing or cannot
    // be read leaves an empty project and gives seqReadError; a missing or unreadable
    // format file gives seqFMTError (seqFMSError for the shared one) and the table still
    // loads. AfterLoadProject fires at the end of every load.
    TSEQResults LoadFromFile(const QString &ASEQFileName);
    // Empties the project: file, lines, points, groups, characteristic types, what the
    // file's keyword lines and user-field file set, and (loaded top-down) the project
    // names of the index. The index itself is left as it is.
    void Clear();
    // True when no project lines are loaded.
    bool IsEmpty() const { return m_seq.isEmpty(); }

    // Reads a user-field file into the user fields (fields it does not name keep
    // theirs); nothing when the file is missing.
    void LoadUIFFile(const QString &AFileName);
    // User fields 1..10; another index reads as an empty record and is ignored when
    // written. A field without caption reads with the caption "User Field n".
    TKXUserField GetUserFields(int Index) const;
    void SetUserFields(int Index, const TKXUserField &Value);

    // Position of the name among the header line's column names (split at TAB),
    // compared exactly; -1 when absent.
    int GetColumnIndex(const QString &FieldName) const;

    // --- header, footer and filter fields ---
    // The caption of a field as pages and filter panels show it; user fields carry
    // the caption of the project's user-field file.
    QString GetFieldLabel(TKXField AFieldID) const;
    // The text a page shows for a field: project values, page numbers, or values of the
    // measurement index (the current record, all selected records one per line, or the
    // filter in force).
    QString GetFieldValue(TKXField AFieldID, TFieldListOption AListType) const;

    // --- export ---
    // Adds the project to an export archive: the project file as loaded (".seq" or
    // ".mseq"), its format and user-field files, its companion files ("$DEPENDS"), the
    // shared format file, then the selected measurement files. Missing files are left
    // out, and so is a file named by the project file that lies outside the project
    // folder (a project file must not pull arbitrary files into an archive a user
    // sends away; such a file is noted in the session log). A file already packed by
    // this call is not packed twice.
    void AddToZipFile(kx::TKxZipWriter &ZipFile) const;

    // --- properties ---
    // "$PROJECTNAME" and "$SHORTDESC" of the loaded file.
    const QString &Name() const { return m_name; }
    void SetName(const QString &value) { m_name = value; }
    const QString &ShortDescription() const { return m_shortDescription; }
    void SetShortDescription(const QString &value) { m_shortDescription = value; }
    // The lines of the loaded project file.
    const QStringList &SEQ() const { return m_seq; }
    // The loaded file's name without folder and extension.
    const QString &SEQName() const { return m_seqName; }
    void SetSEQName(const QString &value) { m_seqName = value; }
    // The loaded file's folder, ending with "/"; the main window sets it to the folder
    // it shows (CurrentDir), whose project files a cross-project view loads.
    const QString &SEQDir() const { return m_seqDir; }
    const QString &CurrentDir() const { return m_seqDir; }
    void SetCurrentDir(const QString &value);
    // Root folder of the project files (setting "SEQ Directory").
    const QString &SEQRootDir() const { return m_seqRootDir; }
    void SetSEQRootDir(const QString &value) { m_seqRootDir = value; }
    // SEQDir + SEQName + ".seq" when that file exists, else empty.
    QString FileName() const;
    // The project file actually loaded (".seq" or ".mseq"); empty when none is.
    const QString &LoadedFileName() const { return m_loadedFileName; }
    TKXPFileType FileType() const { return m_fileType; }
    // Project names, separated by ";", whose measurement files the index reads.
    const QString &SubSEQNames() const { return m_subSEQNames; }
    void SetSubSEQNames(const QString &value) { m_subSEQNames = value; }

    TFeatureList &Points() { return m_points; }
    const TFeatureList &Points() const { return m_points; }
    TKXGroupList &Groups() { return m_groups; }
    const TKXGroupList &Groups() const { return m_groups; }
    int GroupCount() const { return m_groups.Count(); }
    // The current group (page); -1 when there is none. Setting clamps into the groups:
    // a negative value gives 0 (-1 without groups), a value past the end the last group.
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int value);
    // The distinct characteristic types of the table, sorted without regard to case.
    const QStringList &CharTypes() const { return m_charTypes; }

    // The measurement index of the project's files.
    TKXData &Data() { return *m_data; }
    const TKXData &Data() const { return *m_data; }

    // Default decimals of characteristics (0..15; 1 unless set).
    int Decimals() const { return m_decimals; }
    void SetDecimals(int value);
    // The user-field file used when the project file names none; setting it reads it.
    const QString &DefaultUIFName() const { return m_defaultUIFName; }
    void SetDefaultUIFName(const QString &value);
    // The default DefaultUIFName: the field editor's picklist in the shared data folder.
    static QString StandardUIFName();
    // The shared format file; when it exists it is read in place of each project's own.
    // Setting another name reads it at once (when it exists).
    const QString &FMSFileName() const { return m_fmsFileName; }
    void SetFMSFileName(const QString &value);
    // loTopDown: one project file; loBottomUp: the measurement files of a folder's
    // project files, each measurement's project loaded when it becomes current.
    TDataLoadOrder LoadOrder() const { return m_loadOrder; }
    void SetLoadOrder(TDataLoadOrder value);
    // Values outside the reasonable limits are masked too. Changing it empties Points:
    // the project must be loaded again.
    bool MaskUnreasonable() const { return m_maskUnreasonable; }
    void SetMaskUnreasonable(bool value);
    // Separators of the characteristic table.
    QChar SEQDecimalSeparator() const { return m_seqDecimalSeparator; }
    void SetSEQDecimalSeparator(QChar value) { m_seqDecimalSeparator = value; }
    QChar SEQFieldSeparator() const { return m_seqFieldSeparator; }
    void SetSEQFieldSeparator(QChar value) { m_seqFieldSeparator = value; }
    // Encoding of project files.
    TKXFileEncoding FileEncoding() const { return m_fileEncoding; }
    void SetFileEncoding(TKXFileEncoding value) { m_fileEncoding = value; }

    // Fired at the end of every load.
    std::function<void(TKXProject *Sender)> AfterLoadProject;

private:
    void ResetFileState();
    void FailLoad(const QString &fileName, const QString &reason);
    bool ReadFormatFile(const QString &fileName);
    void ReadTable();
    void DataSelectionChanged();
    QString MeasFieldValue(TKXField AFieldID, TFieldListOption AListType) const;
    QString FilterContent(TKXField AFieldID) const;

    QString m_name;
    QString m_shortDescription;
    QStringList m_seq;
    QString m_seqName;
    QString m_seqDir;
    QString m_seqRootDir;
    QString m_loadedFileName;
    TKXPFileType m_fileType = pftSensorMaster;
    QString m_subSEQNames;
    TFeatureList m_points;
    TKXGroupList m_groups;
    int m_groupIndex = -1;
    QStringList m_charTypes;
    std::unique_ptr<TKXData> m_data; // after the points it refers to, so it goes first

    int m_decimals = 1;
    QString m_defaultUIFName;
    QString m_fmsFileName;
    TDataLoadOrder m_loadOrder = loTopDown;
    bool m_maskUnreasonable = false;
    QChar m_seqDecimalSeparator = u'.';
    QChar m_seqFieldSeparator = u'\t';
    TKXFileEncoding m_fileEncoding = feDefault;
    bool m_clearFiltersAfterProjectChange = false;

    // What the loaded file's keyword lines name (full paths for files).
    QString m_formatFileName;
    QString m_pickListFileName;
    QStringList m_companionFiles; // "$DEPENDS", as written
    QStringList m_columnNames;
    QString m_uifFileName; // the user-field file read last
    TKXUserFields m_userFields;

    bool m_loadingFromSelection = false;
};

namespace KXConst {

// The message for a load's results: empty for none; else "Error(s) found:" and one
// line "- …" per problem, each ended by CR LF. `fileName` names the project file in
// the line of a file that cannot be read.
QString SEQResultsToText(TSEQResults Results, const QString &fileName = QString());

// The caption of a header, footer or filter field ("Project", "User Field 3", ...).
QString FieldCaption(TKXField AFieldID);

} // namespace KXConst
