#pragma once
// The application object: the program's working context. It resolves the folders the
// program works in (the program data folder, possibly chosen from a "sysdata" profile
// file beside the program), the station's identity, owns the settings record with its
// files, the shift configuration, the open project and the page renderer, and gives
// every object the renderer adds to a page what it needs from the station's settings.
//
// The main window creates it first and frees it last. Scripts see it as "App": its
// simple members are Qt properties.
#include "app/model/KXSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TKXProject;
class TKXReport;
class TKXShiftConfig;
class TKXCustomObj;

namespace kx {
class TCustomIniFile;
}

class TKXMApp;

// What went wrong while the application object was built.
// ecSettingsFileUnreadable: a settings file exists but could not be read (binary,
// UTF-16 without byte-order mark, a folder, too large); the info says which and why.
enum TKXMErrorCode : int { ecProgramDataDirNotFound, ecSettingsFileUnreadable };

// An error report: the code and what it concerns (the folder).
using TKXMAppErrorEvent = std::function<void(TKXMApp *Sender, TKXMErrorCode ErrorCode, const QString &Info)>;
// Chooses one of the profiles of the profile file: `Profiles` are its section names in
// file order, `Profile` comes in as the first of them and goes out as the chosen one
// (left as it is when the user chooses none).
using TKXMSelectProfileEvent = std::function<void(const QStringList &Profiles, QString &Profile)>;

class TKXMApp : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString BinaryDir READ BinaryDir WRITE SetBinaryDir)
    Q_PROPERTY(QString ProgramDataDir READ ProgramDataDir)
    Q_PROPERTY(QString LocalStationName READ LocalStationName)
    Q_PROPERTY(QString ExeStationName READ ExeStationName)
    Q_PROPERTY(QString AppName READ AppName)
    Q_PROPERTY(QString ScriptDir READ ScriptDir)
    Q_PROPERTY(QString VendorFileName READ VendorFileName)
    Q_PROPERTY(bool ServiceMode READ ServiceMode WRITE SetServiceMode)
    Q_PROPERTY(int RecentSampleCount READ RecentSampleCount WRITE SetRecentSampleCount)
    Q_PROPERTY(int TCPPort READ TCPPort WRITE SetTCPPort)
    Q_PROPERTY(int Language READ Language)
    Q_PROPERTY(QObject *Project READ ScriptProject)
    Q_PROPERTY(QObject *Settings READ ScriptSettings)

public:
    // Builds the whole context for the executable `AExeName` (its full path; tests hand
    // in a path in a temporary folder that holds "sysdata" and an old settings file).
    // `SelectProfileProc` chooses among several profiles of "sysdata".
    //
    // Nothing here aborts the start: a program data folder that cannot be created is
    // kept as an error until OnError is assigned (see SetOnError); unreadable settings
    // files give the defaults.
    TKXMApp(const QString &AExeName, TKXMSelectProfileEvent SelectProfileProc, QObject *parent = nullptr);
    ~TKXMApp() override;

    // --- folders and identity ----------------------------------------------------------------
    // The executable's folder, ending in "/".
    const QString &BinaryDir() const { return m_binaryDir; }
    void SetBinaryDir(const QString &value) { m_binaryDir = value; }
    const QString &ExeName() const { return m_exeName; }
    // The program data folder, without trailing "/".
    const QString &ProgramDataDir() const { return m_programDataDir; }
    // This computer's name; it names the station's settings file.
    const QString &LocalStationName() const { return m_localStationName; }
    // The server the program runs from when started from a network share, else the
    // computer's name.
    const QString &ExeStationName() const { return m_exeStationName; }
    QString AppName() const { return QStringLiteral("KX Monitor"); }
    QString ScriptDir() const { return m_settings.ScriptDir; }
    // "Config/Vendors" in the program data folder: the distributor list.
    QString VendorFileName() const;
    // The language in force (ZelLang::CurrentLanguage).
    int Language() const;

    // --- settings ------------------------------------------------------------------------------
    const TKXSettings &Settings() const { return m_settings; }
    // The record with the values of other owners that travel with it in the settings
    // file (language, date filter, object settings, page setup), as they are now.
    TKXStationSettings StationSettings() const { return currentStationSettings(); }
    // Takes the record and hands it to the renderer, then to the project.
    void SetSettings(const TKXSettings &ASettings);
    // Reads the shift configuration and the station's settings and applies them; the
    // constructor does this once.
    void ReadSettings();
    // Writes the station's settings file (never Default.ini), creating its folder.
    // Throws EKxIniWriteError when the file cannot be written, or could not be read at
    // the start (what it holds would be lost); the file on disk is then unchanged.
    void WriteSettings();
    // A settings file (the station's, User.ini) that exists but could not be read: the
    // program works with defaults and never writes to it, so nothing of it is lost. The
    // first report of a file raises ecSettingsFileUnreadable and logs it; later ones
    // are quiet.
    void ReportUnreadableSettingsFile(const QString &fileName, const QString &reason);
    const QStringList &UnreadableSettingsFiles() const { return m_unreadableSettingsFiles; }
    // The station's settings file ("Config/<LocalStationName>.ini"; an existing file
    // whose name differs only in letter case counts as it) and whether it exists.
    // Creates the folder "Config" when it is missing.
    bool FindClientIni(QString &AFileName) const;
    // Stores the colour dialog's custom colours in the record (no write to disk).
    void SetCustomColors(const QString &ACustomColors);
    // The shift schemas' names in their order, each followed by CR LF; empty without any.
    QString GetShiftTypes() const;
    // Nothing; the main window calls it when it is first shown.
    void ExecParams() {}

    // --- what it owns ---------------------------------------------------------------------------
    TKXProject &Project() const { return *m_project; }
    TKXReport &Report() const { return *m_report; }
    // Always present, bound to the file named by System.ini (empty when unreadable).
    TKXShiftConfig *ShiftConfig() const { return m_shiftConfig.get(); }
    // The command-line words NAME=value, filled by the main window.
    QStringList &StartParams() { return m_startParams; }
    const QStringList &StartParams() const { return m_startParams; }

    // --- state the main window sets ---------------------------------------------------------------
    bool ServiceMode() const { return m_serviceMode; }
    void SetServiceMode(bool value) { m_serviceMode = value; }
    // Newest measurement files selected automatically; -1 for manual selection.
    int RecentSampleCount() const { return m_recentSampleCount; }
    void SetRecentSampleCount(int value) { m_recentSampleCount = value; }
    // The live TCP server's port: "TCP Port" of the settings read at start, unless the
    // start parameter TCPPORT overrides it.
    int TCPPort() const { return m_tcpPort; }
    void SetTCPPort(int value) { m_tcpPort = value; }

    // What scripts see as App.Project and App.Settings (made on first use, owned here).
    QObject *ScriptProject();
    QObject *ScriptSettings();

    // --- events -----------------------------------------------------------------------------------
    const TKXMAppErrorEvent &OnError() const { return m_onError; }
    // Errors raised before a handler was assigned (during construction) are kept and
    // delivered to it from the event loop, right after the program has started, in the
    // order they occurred. A handler assigned outside an event loop gets them at the
    // next DeliverPendingErrors.
    void SetOnError(TKXMAppErrorEvent handler);
    // Hands the kept errors to OnError now (when one is assigned).
    void DeliverPendingErrors();
    // Errors not yet delivered.
    int PendingErrorCount() const { return int(m_pendingErrors.size()); }
    const TKXMSelectProfileEvent &OnSelectProfile() const { return m_onSelectProfile; }
    void SetOnSelectProfile(TKXMSelectProfileEvent handler) { m_onSelectProfile = std::move(handler); }

private:
    struct TPendingError
    {
        TKXMErrorCode Code;
        QString Info;
    };

    void initPaths();
    void findProgramDataDir();
    void setDefaultSettings();
    void readShiftConfig();
    void readClientIni();
    QString configDir() const;
    QString defaultClientIni() const;
    QString systemIniFileName() const;
    QString migrateExeIni();
    void applyStationSettings(const TKXStationSettings &values);
    TKXStationSettings currentStationSettings() const;
    void raiseError(TKXMErrorCode code, const QString &info);
    void reportKXMLoaded(kx::TCustomIniFile *Sender);
    void objectsItemAdded(TKXCustomObj *Sender);

    QString m_exeName;
    QString m_binaryDir;
    QString m_programDataDir;
    QString m_localStationName;
    QString m_exeStationName;
    TKXSettings m_settings;
    QObject *m_scriptProject = nullptr;  // child of this object
    QObject *m_scriptSettings = nullptr; // child of this object
    QStringList m_startParams;
    // Destroyed in reverse order: the renderer (which listens to the project and holds
    // objects owned by it) before the project, the shift configuration last.
    std::unique_ptr<TKXShiftConfig> m_shiftConfig;
    std::unique_ptr<TKXProject> m_project;
    std::unique_ptr<TKXReport> m_report;
    bool m_serviceMode = false;
    int m_recentSampleCount = 0;
    int m_tcpPort = 0;
    // While the constructor runs, the renderer does not open its default layout file:
    // it is opened once, with the station's folder and page setup.
    bool m_constructing = true;
    TKXMAppErrorEvent m_onError;
    TKXMSelectProfileEvent m_onSelectProfile;
    std::vector<TPendingError> m_pendingErrors;
    bool m_deliveryPosted = false;
    QStringList m_unreadableSettingsFiles;
};
