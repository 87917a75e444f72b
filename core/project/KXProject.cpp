/*
 * Implements the open project: its settings, user fields, loading of a project file with its
 * companions, following the current measurement across projects, and packing into an export
 * archive. LoadFromFile is the main path: it empties all file-derived state and reads the lines,
 * then the folder and name. After that come the keywords, the user-field file, the format file and
 * the table, and last the group pictures. AfterLoadProject fires at the end of success and failure
 * alike. The constructor wires the measurement index to the points and load order; in bottom-up
 * order its selection callback reloads the current measurement's project.
 */
#include "core/project/KXProject.h"

#include "core/common/KXLibFiles.h"
#include "core/common/KXSessionLog.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"
#include "core/platform/KxPath.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSet>
#include <algorithm>

namespace {
constexpr int MaxDecimals = 15; // more digits than a double holds make no sense

// The encoding setting of project and measurement files: 0 by byte-order mark, 1 ANSI,
// 2 UTF-8; any other value is taken as 0.
TKXFileEncoding EncodingOf(int setting)
{
    // Compares against the enum values, so a setting of 1 gives feAnsi, 2 gives feUTF8 and, for
    // example, 7 falls back to feDefault.
    switch (setting) {
    case feAnsi: return feAnsi;
    case feUTF8: return feUTF8;
    default: return feDefault;
    }
}

// An empty name is rejected before QFileInfo so it never resolves against the working folder.
bool IsFile(const QString &fileName) { return !fileName.isEmpty() && QFileInfo(fileName).isFile(); }

// Whether an existing file lies in the folder or below it, links resolved.
bool LiesInFolder(const QString &fileName, const QString &folder)
{
    // canonicalFilePath is empty for a folder that does not exist, which makes the test false
    // rather than matching every file.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // The separator added after the folder keeps a sibling such as ".../proj2/a.fmt" from passing
    // as lying in ".../proj".
    return !canonicalFolder.isEmpty()
           && QFileInfo(fileName).canonicalFilePath().startsWith(KXLib::AddBackSlash(canonicalFolder));
}

} // namespace

TKXProject::TKXProject() : m_data(std::make_unique<TKXData>())
{
    // The index keeps a pointer to m_points, so the points must outlive it; the member order in
    // the class keeps that.
    m_data->SetPoints(&m_points);
    m_data->SetLoadOrder(m_loadOrder);
    m_data->OnSelectionChanged = [this](TKXData *) { DataSelectionChanged(); };
    // Going through the setter reads the standard picklist at once when it exists; an empty public
    // folder gives an empty name, and LoadUIFFile then does nothing.
    SetDefaultUIFName(StandardUIFName());
}

TKXProject::~TKXProject() = default;

// --- settings ----------------------------------------------------------------------------

void TKXProject::ApplySettings(const TKXProjectSettings &ASettings)
{
    m_clearFiltersAfterProjectChange = ASettings.ClearFiltersAfterProjectChange;
    // Setters are used where a change has side effects: SetDecimals clamps, and
    // SetMaskUnreasonable empties the points when the value changes.
    SetDecimals(ASettings.Decimals);
    m_fileEncoding = EncodingOf(ASettings.SEQEncoding);
    m_fmsFileName = ASettings.FMSFile; // read by the next load, not now
    SetMaskUnreasonable(ASettings.MaskUnreasonable);
    m_seqRootDir = ASettings.SeqDir;
    m_seqFieldSeparator = ASettings.SeqFieldSeparator;

    m_data->SetCharIdentification(ASettings.MeasCharIdentification);
    m_data->SetDirectory(ASettings.MeasDir);
    m_data->SetFileEncoding(EncodingOf(ASettings.MeasEncoding));
    m_data->SetMaxFileCount(ASettings.MeasMaxFileCount);
    m_data->SetScanFileNameFormat(ASettings.ScanFileNameFormat);
}

// For example 20 becomes 15 and -3 becomes 0.
void TKXProject::SetDecimals(int value) { m_decimals = std::clamp(value, 0, MaxDecimals); }

QString TKXProject::StandardUIFName()
{
    const QString publicDir = KXLib::GetPublicDir();
    if (publicDir.isEmpty())
        return QString();
    return KXLib::AddBackSlash(publicDir) + QStringLiteral("Kestrix/FieldEditor/Picklist.dat");
}

void TKXProject::SetDefaultUIFName(const QString &value)
{
    m_defaultUIFName = value;
    LoadUIFFile(value);
}

void TKXProject::SetFMSFileName(const QString &value)
{
    // An unchanged name returns before reading, so setting the same shared format file again does
    // not re-read it.
    if (value == m_fmsFileName)
        return;
    m_fmsFileName = value;
    if (IsFile(value))
        ReadFormatFile(value);
}

void TKXProject::SetLoadOrder(TDataLoadOrder value)
{
    m_loadOrder = value;
    m_data->SetLoadOrder(value);
}

void TKXProject::SetMaskUnreasonable(bool value)
{
    if (value == m_maskUnreasonable)
        return;
    m_maskUnreasonable = value;
    // The mask limits are set while the table is read.
    m_points.Clear();
}

void TKXProject::SetCurrentDir(const QString &value)
{
    // An empty folder stays empty instead of becoming a bare separator; any other gets one
    // trailing separator, so FileName can append the name directly.
    m_seqDir = value.isEmpty() ? value : KXLib::AddBackSlash(value);
}

QString TKXProject::FileName() const
{
    const QString fileName = m_seqDir + m_seqName + QStringLiteral(".seq");
    // An empty name is rejected even if a file named just ".seq" exists in the folder.
    return !m_seqName.isEmpty() && IsFile(fileName) ? fileName : QString();
}

void TKXProject::SetGroupIndex(int value)
{
    // With 3 groups, -2 gives 0 and 5 gives 2; with no groups any value gives -1, because the
    // second branch yields GroupCount() - 1.
    if (value < 0)
        value = GroupCount() > 0 ? 0 : -1;
    else if (value >= GroupCount())
        value = GroupCount() - 1;
    m_groupIndex = value;
}

int TKXProject::GetColumnIndex(const QString &FieldName) const { return int(m_columnNames.indexOf(FieldName)); }

// --- user fields -------------------------------------------------------------------------

void TKXProject::LoadUIFFile(const QString &AFileName)
{
    if (!IsFile(AFileName))
        return;
    // A file that cannot be parsed leaves the user fields and m_uifFileName as they were.
    const std::optional<TKXUserFieldFile> file = KXFormatFile::ReadUserFieldFile(AFileName);
    if (!file)
        return;
    m_uifFileName = AFileName;
    file->ApplyTo(m_userFields);
    // The log entry is written only when the whole file was read.
    if (file->ReadToEnd)
        KXConst::AddLog(QStringLiteral("User fields loaded"), AFileName);
}

TKXUserField TKXProject::GetUserFields(int Index) const
{
    if (Index < 1 || Index > UserFieldCount)
        return TKXUserField();
    // Indexes are 1-based: Index 3 reads element 2, and with an empty caption shows the user-field
    // text followed by " 3".
    TKXUserField field = m_userFields[size_t(Index - 1)];
    if (field.Caption.isEmpty())
        field.Caption = ZelLang::LangText(ZelLang::txtUserField) + u' ' + QString::number(Index);
    return field;
}

void TKXProject::SetUserFields(int Index, const TKXUserField &Value)
{
    if (Index >= 1 && Index <= UserFieldCount)
        m_userFields[size_t(Index - 1)] = Value;
}

// --- loading -----------------------------------------------------------------------------

void TKXProject::ResetFileState()
{
    m_loadedFileName.clear();
    m_seq.clear();
    m_seqName.clear();
    m_fileType = pftSensorMaster;
    m_name.clear();
    m_shortDescription.clear();
    m_formatFileName.clear();
    m_pickListFileName.clear();
    m_companionFiles.clear();
    m_columnNames.clear();
    m_uifFileName.clear();
    // Resetting the user fields here means a user-field file read during the next load fills in
    // only what it names over defaults, not over the previous project's fields.
    m_userFields = TKXUserFields();
    m_points.Clear();
    m_groups.Clear();
    m_charTypes.clear();
}

void TKXProject::Clear()
{
    ResetFileState();
    // A project that is gone must not leave the index reading its measurement files.
    if (m_loadOrder == loTopDown)
        m_subSEQNames.clear();
}

bool TKXProject::ReadFormatFile(const QString &fileName)
{
    // Columns are cleared first so a missing or unreadable format file leaves no columns from the
    // previous project.
    m_data->SetColumns(QStringList());
    const std::optional<TKXMeasFileFormat> format =
        IsFile(fileName) ? KXFormatFile::ReadFormatFile(fileName) : std::nullopt;
    if (!format)
        return false;
    KXConst::AddLog(QStringLiteral("Format file loaded"), fileName);
    m_data->SetColumns(format->Columns);
    m_data->SetFieldSeparator(format->FieldSeparator);
    m_data->SetFileExtension(format->FileExtension);
    return true;
}

void TKXProject::ReadTable()
{
    TKXProjectTableOptions options;
    options.FileType = m_fileType;
    options.SEQName = m_seqName;
    options.ProjectName = m_name;
    options.ShortDesc = m_shortDescription;
    options.Decimals = m_decimals;
    options.FieldSeparator = m_seqFieldSeparator;
    options.DecimalSeparator = m_seqDecimalSeparator;
    options.MaskUnreasonable = m_maskUnreasonable;
    // The table fills m_points directly; the groups it defines are added in its order, and their
    // pictures are loaded only later by LoadFromFile.
    const TKXProjectTable table = KXProjectFile::ReadTable(m_seq, options, m_points);
    for (const TKXGroupEntry &group : table.Groups)
        m_groups.Add(group.Name, group.PictureFileName);
    m_charTypes = table.CharTypes;
    KXConst::AddLog(QStringLiteral("Features loaded"), table.FeaturesLoadedText);
}

void TKXProject::FailLoad(const QString &fileName, const QString &reason)
{
    // Clearing makes a failed load leave an empty project, and the callback still fires so
    // listeners see that state.
    Clear();
    KXConst::AddLog(QStringLiteral("Project not loaded"), fileName + QStringLiteral("\r\n") + reason);
    if (AfterLoadProject)
        AfterLoadProject(this);
}

TSEQResults TKXProject::LoadFromFile(const QString &ASEQFileName)
{
    ResetFileState();
    // Project names are cleared only top-down; in bottom-up order they describe the folder's
    // projects and must survive a reload.
    if (m_loadOrder == loTopDown)
        m_subSEQNames.clear();

    QStringList lines;
    try {
        lines = KXProjectFile::ReadLines(ASEQFileName, m_fileEncoding);
    } catch (const EKXError &error) {
        FailLoad(ASEQFileName, error.Message());
        return {seqReadError};
    }

    TSEQResults results;
    m_seq = std::move(lines);
    KXConst::AddLog(QStringLiteral("Project loaded"), ASEQFileName + QStringLiteral("\r\n"));

    const QFileInfo file(ASEQFileName);
    m_loadedFileName = file.absoluteFilePath();
    // m_seqDir must be set before the keyword paths below, since CompanionPath resolves them
    // against it.
    m_seqDir = KXLib::AddBackSlash(file.absolutePath());
    m_seqName = kx::ChangeFileExt(file.fileName(), u"");
    m_fileType = KXProjectFile::FileTypeOf(ASEQFileName);

    const TKXProjectKeywords keywords = KXProjectFile::ReadKeywords(m_seq);
    m_name = keywords.ProjectName;
    m_shortDescription = keywords.ShortDesc;
    m_formatFileName = KXProjectFile::CompanionPath(m_seqDir, keywords.FormatFileName());
    m_pickListFileName = KXProjectFile::CompanionPath(m_seqDir, keywords.PickList);
    m_companionFiles = keywords.Depends;
    m_columnNames = keywords.HeaderColumns;
    if (m_loadOrder == loTopDown) {
        m_subSEQNames = keywords.SEQFiles;
        // A file that names no sub-projects makes the index read its own measurement files.
        if (m_subSEQNames.isEmpty())
            m_subSEQNames = m_seqName;
    }

    // The project's own picklist takes precedence; without it the default user-field file fills
    // the fields that were just reset.
    if (IsFile(m_pickListFileName))
        LoadUIFFile(m_pickListFileName);
    else
        LoadUIFFile(m_defaultUIFName);

    // An existing shared format file replaces the project's own, and its failure is reported as
    // seqFMSError; the project's format file is tried only when no shared file exists.
    if (IsFile(m_fmsFileName)) {
        if (!ReadFormatFile(m_fmsFileName))
            results.Include(seqFMSError);
    } else if (!ReadFormatFile(m_formatFileName)) {
        results.Include(seqFMTError);
    }

    if (m_clearFiltersAfterProjectChange)
        m_data->ClearFilters();
    ReadTable();
    // Pictures come last because the groups exist only after ReadTable has run.
    m_groups.LoadPictures(m_seqDir);

    if (AfterLoadProject)
        AfterLoadProject(this);
    return results;
}

void TKXProject::DataSelectionChanged()
{
    // In a cross-project view the current measurement decides which project is shown.
    // A load does not change the selection, but guard against a handler that would.
    if (m_loadOrder != loBottomUp || m_loadingFromSelection)
        return;
    // The project name of the current measurement decides which project file of CurrentDir is
    // loaded; an empty name or the project already loaded changes nothing.
    const QString seqName = m_data->GetFieldValue(phfSEQName, nullptr);
    if (seqName.isEmpty() || seqName == m_seqName)
        return;
    // The flag is restored on leaving, even by an exception, so a selection change raised during
    // this load does not start another load.
    const QScopedValueRollback loading(m_loadingFromSelection, true);
    LoadFromFile(KXLib::AddBackSlash(CurrentDir()) + seqName + QStringLiteral(".seq"));
}

// --- export ------------------------------------------------------------------------------

void TKXProject::AddToZipFile(kx::TKxZipWriter &ZipFile) const
{
    // Keyed by canonical path so the same file reached through different names or links is packed
    // only once.
    QSet<QString> packed; // canonical paths: a file named twice is packed once
    const auto add = [&](const QString &fileName) {
        if (!IsFile(fileName))
            return;
        const QString canonical = QFileInfo(fileName).canonicalFilePath();
        if (packed.contains(canonical))
            return;
        packed.insert(canonical);
        KXLib::AddFileToZip(ZipFile, fileName);
    };
    const auto addCompanion = [&](const QString &fileName) {
        if (!IsFile(fileName))
            return;
        // Only files named by the project file are checked against the folder; the loaded file and
        // the shared format file go through add without this check.
        if (!LiesInFolder(fileName, m_seqDir)) {
            const QString name = QFileInfo(fileName).canonicalFilePath();
            KXConst::AddLog(QStringLiteral("File not exported"),
                            name + QStringLiteral(" lies outside the project folder ") + m_seqDir);
            return;
        }
        add(fileName);
    };

    add(m_loadedFileName);
    addCompanion(m_formatFileName);
    addCompanion(m_pickListFileName);
    for (const QString &name : m_companionFiles)
        addCompanion(KXProjectFile::CompanionPath(m_seqDir, name));
    add(m_fmsFileName);
    // The selected measurement files are added last, by the index itself.
    m_data->AddToZipFile(ZipFile);
}
