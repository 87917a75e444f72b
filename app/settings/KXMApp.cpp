#include "app/settings/KXMApp.h"
#include "app/settings/KXMAppScript.h"

#include "app/model/ZelSysInfo.h"
#include "core/common/KXLibFiles.h"
#include "core/common/KXLibGeometry.h"
#include "core/project/KXProject.h"
#include "core/common/KXSessionLog.h"
#include "core/shifts/KXShift.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"
#include "layout/page/KXCompatibility.h"
#include "layout/render/KXReport.h"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QTimer>

namespace {

// Settings, profile and shift files are small; anything bigger, or a device or pipe
// named where a file belongs, is not read (a read of /dev/zero would never end).
constexpr qint64 MaxSettingsFileSize = 4 * 1024 * 1024;

bool isReadableSettingsFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.size() <= MaxSettingsFileSize;
}

// The INI document of a file that can be read; empty otherwise, and `problem` then
// says why a file that exists could not be read.
std::unique_ptr<kx::TMemIniFile> openSettingsFile(const QString &path, QString *problem = nullptr)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::make_unique<kx::TMemIniFile>();
    QString why;
    if (!info.isFile())
        why = QStringLiteral("%1 is no file").arg(path);
    else if (info.size() > MaxSettingsFileSize)
        why = QStringLiteral("%1 is larger than a settings file can be").arg(path);
    else {
        try {
            return std::make_unique<kx::TMemIniFile>(path);
        } catch (const EKXError &error) {
            why = error.Message();
        }
    }
    if (problem)
        *problem = why;
    return std::make_unique<kx::TMemIniFile>();
}

// The file of that name in `folder`, its letter case ignored when no file has exactly
// that name (files copied from stations whose file names ignore case); empty when none.
QString findFileIgnoringCase(const QString &folder, const QString &name)
{
    const QString exact = KXLib::AddBackSlash(folder) + name;
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return KXLib::AddBackSlash(folder) + entry;
    }
    return QString();
}

} // namespace

TKXMApp::TKXMApp(const QString &AExeName, TKXMSelectProfileEvent SelectProfileProc, QObject *parent)
    : QObject(parent), m_exeName(AExeName), m_onSelectProfile(std::move(SelectProfileProc))
{
    m_project = std::make_unique<TKXProject>();
    m_report = std::make_unique<TKXReport>(m_project.get());
    m_report->OnItemAdded = [this](TKXCustomObj *obj) { objectsItemAdded(obj); };
    m_report->OnKXMLoaded = [this](kx::TCustomIniFile *ini) { reportKXMLoaded(ini); };
    m_tcpPort = 0;
    initPaths();
    setDefaultSettings();
    m_serviceMode = false;
    ReadSettings();
}

TKXMApp::~TKXMApp()
{
    // The renderer listens to the project's index and holds objects the project owns:
    // it goes first; the shift configuration, which both refer to, goes last.
    m_report.reset();
    m_project.reset();
    m_startParams.clear();
    m_shiftConfig.reset();
}

// --- folders and identity ------------------------------------------------------------------------

void TKXMApp::initPaths()
{
    const QFileInfo exe(m_exeName);
    m_binaryDir = KXLib::AddBackSlash(exe.absolutePath());
    findProgramDataDir();
    m_exeStationName = ZelSysInfo::GetServerFromPath(exe.absoluteFilePath());
    m_localStationName = ZelSysInfo::GetComputerNameWmi();
}

void TKXMApp::findProgramDataDir()
{
    const QString defaultDir = KXLib::DefaultProgramDataDir();
    m_programDataDir = defaultDir;

    // A profile file beside the program names the folder: one profile is taken as it
    // is, among several the user chooses. A relative folder is taken relative to the
    // folder the program was started in.
    const QString profileFile = m_binaryDir + QStringLiteral("sysdata");
    if (isReadableSettingsFile(profileFile)) {
        std::unique_ptr<kx::TMemIniFile> profiles = openSettingsFile(profileFile);
        const QStringList sections = profiles->ReadSections();
        QString profile;
        if (sections.size() == 1) {
            profile = sections.first();
        } else if (sections.size() > 1 && m_onSelectProfile) {
            profile = sections.first();
            m_onSelectProfile(sections, profile);
        }
        if (!profile.isEmpty() && profiles->SectionExists(profile)) {
            const QString dir = profiles->ReadString(profile, QStringLiteral("ProgDataDir"), QString());
            if (!dir.isEmpty())
                m_programDataDir = dir;
        }
    }
    while (m_programDataDir.size() > 1 && m_programDataDir.endsWith(u'/'))
        m_programDataDir.chop(1);

    if (!QDir().mkpath(m_programDataDir))
        raiseError(ecProgramDataDirNotFound, m_programDataDir);
}

QString TKXMApp::configDir() const { return KXLib::AddBackSlash(m_programDataDir) + QStringLiteral("Config"); }

QString TKXMApp::VendorFileName() const { return configDir() + QStringLiteral("/Vendors"); }

int TKXMApp::Language() const { return ZelLang::CurrentLanguage(); }

// --- errors ----------------------------------------------------------------------------------------

void TKXMApp::raiseError(TKXMErrorCode code, const QString &info)
{
    m_pendingErrors.push_back({code, info});
    if (m_onError && !m_constructing)
        DeliverPendingErrors();
}

void TKXMApp::SetOnError(TKXMAppErrorEvent handler)
{
    m_onError = std::move(handler);
    // The handler is assigned while the main window is being created: the errors kept
    // until now are shown once the program runs, not in the middle of its start.
    if (m_onError && !m_pendingErrors.empty() && !m_deliveryPosted && QCoreApplication::instance()) {
        m_deliveryPosted = true;
        QTimer::singleShot(0, this, [this] {
            m_deliveryPosted = false;
            DeliverPendingErrors();
        });
    }
}

void TKXMApp::DeliverPendingErrors()
{
    if (!m_onError)
        return;
    std::vector<TPendingError> errors;
    errors.swap(m_pendingErrors);
    for (const TPendingError &error : errors)
        m_onError(this, error.Code, error.Info);
}

void TKXMApp::ReportUnreadableSettingsFile(const QString &fileName, const QString &reason)
{
    if (m_unreadableSettingsFiles.contains(fileName))
        return;
    m_unreadableSettingsFiles.append(fileName);
    KXConst::AddLog(QStringLiteral("Settings not read"), reason);
    raiseError(ecSettingsFileUnreadable, reason);
}

// --- settings ----------------------------------------------------------------------------------------

void TKXMApp::SetSettings(const TKXSettings &ASettings)
{
    m_settings = ASettings;
    // While the constructor runs the renderer is left alone: its default layout file is
    // opened once, in the station's own folder and with the station's page setup.
    if (!m_constructing)
        m_report->ApplySettings(ReportSettingsOf(m_settings));
    m_project->ApplySettings(ProjectSettingsOf(m_settings));
}

void TKXMApp::setDefaultSettings()
{
    SetSettings(KXSettings::DefaultSettings(KXLib::GetDocumentsDir(), m_programDataDir));
    TKXPageSetup &page = m_report->PageSetup();
    const QString measurement = KXLib::GetUserLocaleInfo(KXLib::LOCALE_IMEASURE);
    page.PageUnits = KXLib::StrToIntDef(measurement, 0) == 1 ? 1 : 0;
    page.PageSize = KXSettings::DefaultPageSize(measurement);
}

void TKXMApp::ReadSettings()
{
    readShiftConfig();
    readClientIni();
    m_constructing = false;
    SetSettings(m_settings);
}

QString TKXMApp::systemIniFileName() const
{
    QDir().mkpath(configDir());
    return configDir() + QStringLiteral("/System.ini");
}

QString TKXMApp::defaultClientIni() const
{
    QDir().mkpath(configDir());
    return configDir() + QStringLiteral("/Default.ini");
}

bool TKXMApp::FindClientIni(QString &AFileName) const
{
    const QString dir = configDir();
    QDir().mkpath(dir);
    const QString name = m_localStationName + QStringLiteral(".ini");
    const QString found = findFileIgnoringCase(dir, name);
    AFileName = found.isEmpty() ? dir + u'/' + name : found;
    return !found.isEmpty();
}

void TKXMApp::readShiftConfig()
{
    if (m_shiftConfig)
        return;
    QString fileName;
    try {
        std::unique_ptr<kx::TMemIniFile> systemIni = openSettingsFile(systemIniFileName());
        fileName = systemIni->ReadString(QStringLiteral("General"), QStringLiteral("ShiftConfigFile"), QString());
    } catch (const EKXError &) {
        // The default file serves.
    }
    // A relative name (or a drive path of another system) lies in "Config", never in
    // whatever folder the program happened to be started from.
    fileName = fileName.isEmpty() ? configDir() + QStringLiteral("/Shifts.ini") : QDir(configDir()).filePath(fileName);
    // Always a configuration, so nothing needs to ask whether there is one. A name
    // that is no regular file (a device, a folder) gives one without a file: it works
    // in memory and refuses to save.
    const QFileInfo info(fileName);
    if (info.exists() && !isReadableSettingsFile(fileName))
        m_shiftConfig = std::make_unique<TKXShiftConfig>();
    else
        m_shiftConfig = std::make_unique<TKXShiftConfig>(fileName);
    m_project->Data().SetShiftConfig(m_shiftConfig.get());
    m_report->SetShiftConfig(m_shiftConfig.get());
}

// An older program kept its settings beside the executable, under its name. The file
// becomes Default.ini; where the program folder cannot give it up (read-only, another
// file system) it is copied, and where that fails too it is read in place.
QString TKXMApp::migrateExeIni()
{
    const QFileInfo exe(m_exeName);
    const QString oldFile = findFileIgnoringCase(exe.absolutePath(), exe.completeBaseName() + QStringLiteral(".ini"));
    if (oldFile.isEmpty() || !isReadableSettingsFile(oldFile))
        return QString();
    const QString target = defaultClientIni();
    if (QFileInfo::exists(target))
        return QString();
    if (QFile::rename(oldFile, target))
        return target;
    if (QFile::copy(oldFile, target))
        return target;
    return oldFile;
}

void TKXMApp::readClientIni()
{
    QString fileName;
    if (!FindClientIni(fileName)) {
        fileName = defaultClientIni();
        if (!QFileInfo::exists(fileName))
            fileName = migrateExeIni();
    }

    QString problem;
    std::unique_ptr<kx::TMemIniFile> ini = fileName.isEmpty() ? nullptr : openSettingsFile(fileName, &problem);
    if (!problem.isEmpty())
        ReportUnreadableSettingsFile(fileName, problem);
    const bool fileRead = ini && problem.isEmpty() && QFileInfo::exists(fileName);
    TKXStationSettings values = currentStationSettings();
    if (fileRead) {
        values = KXSettings::ReadStationSettings(*ini, values);
    } else if (values.Settings.UseSysLanguage) {
        // The setting says "the system's language": follow it from the first start on.
        values.Language = ZelLang::GetDefaultLanguage();
    }
    applyStationSettings(values);
}

TKXStationSettings TKXMApp::currentStationSettings() const
{
    TKXStationSettings values;
    values.Settings = m_settings;
    values.Language = ZelLang::CurrentLanguage();
    values.DateTimeFilter = m_project->Data().DateTimeFilter();
    values.FilterShiftSchema = m_project->Data().FilterShiftSchema();
    values.ObjectSettings = m_report->ObjectSettings();
    values.PageSetup = m_report->PageSetup();
    return values;
}

void TKXMApp::applyStationSettings(const TKXStationSettings &values)
{
    ZelLang::SetCurrentLanguage(ZelLang::TLanguageCode(values.Language));
    // The port is taken at start only; a port changed later applies at the next start.
    if (m_tcpPort == 0)
        m_tcpPort = values.Settings.LiveTCPPort;
    m_settings = values.Settings;
    m_project->ApplySettings(ProjectSettingsOf(m_settings));
    m_project->Data().SetDateTimeFilter(values.DateTimeFilter);
    m_project->Data().SetFilterShiftSchema(values.FilterShiftSchema);
    // The page setup is in place before the renderer first opens Default.kxm, whose
    // conversion of an old header measures the page.
    m_report->ObjectSettings() = values.ObjectSettings;
    m_report->PageSetup() = values.PageSetup;
}

void TKXMApp::WriteSettings()
{
    QString fileName;
    FindClientIni(fileName);
    if (m_unreadableSettingsFiles.contains(fileName))
        throw EKxIniWriteError(
            QStringLiteral("The settings file %1 could not be read at the start and is therefore not written")
                .arg(fileName),
            fileName);
    kx::TMemIniFile ini(fileName);
    KXSettings::WriteStationSettings(ini, currentStationSettings());
    ini.UpdateFile();
}

void TKXMApp::SetCustomColors(const QString &ACustomColors) { m_settings.CustomColors = ACustomColors; }

QString TKXMApp::GetShiftTypes() const
{
    QString result;
    if (!m_shiftConfig)
        return result;
    for (const QString &schema : m_shiftConfig->ReadSections())
        result += schema + QStringLiteral("\r\n");
    return result;
}

// --- renderer events ------------------------------------------------------------------------------------

void TKXMApp::reportKXMLoaded(kx::TCustomIniFile *Sender)
{
    if (!Sender || QFileInfo(Sender->FileName()).fileName() != QStringLiteral("Default.kxm"))
        return;
    if (KXCompatibility::HasHeaderSection(*Sender))
        return;
    const KXCompatibility::TKXHeaderPage page{m_report->PageRect(), m_report->PageSetup().Margins, m_settings.LogoFile};
    try {
        KXCompatibility::ConvertOldHeader(m_report->Objects(), page, *Sender);
    } catch (const EKxIniWriteError &) {
        throw; // the renderer says so once per file, and withdraws it once the file is written
    } catch (const EKXError &error) {
        // A layout file that cannot be written keeps the page usable; the user hears of it.
        if (m_report->OnWarning)
            m_report->OnWarning(error.Message());
    }
}

void TKXMApp::objectsItemAdded(TKXCustomObj *Sender)
{
    if (!Sender)
        return;
    TKXDashboardSettings settings;
    settings.ShiftConfig = m_shiftConfig.get();
    settings.OKLimit = m_report->ObjectSettings().OKPercentLimit;
    settings.UnmeasuredChars = m_settings.UnmeasuredChars;
    settings.CharsWithoutSpecs = m_settings.CharsWithoutSpecs;
    KXReport::GiveDashboardSettings(Sender, settings);
}

QObject *TKXMApp::ScriptProject()
{
    if (!m_scriptProject)
        m_scriptProject = new KXMScript::TKXProject(*this);
    return m_scriptProject;
}

QObject *TKXMApp::ScriptSettings()
{
    if (!m_scriptSettings)
        m_scriptSettings = new KXMScript::TKXSettings(*this);
    return m_scriptSettings;
}
