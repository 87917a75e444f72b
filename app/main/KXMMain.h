#pragma once
// The main window, where the pieces meet: the project browser at the left, the page
// area in the centre with the design panel beside it, the top band and the status
// bar. It owns the application object (the project, the renderer, the settings) and
// the classes with their own state: the actions, the page navigation, the page
// editor, live mode, the output, the main script, the start parameters and the window's memory between runs.
// The window's routines decide what follows a selection, a page change, editing or
// new settings; the pieces say what happened through their signals, and callers use
// a piece's own commands through its accessor.
#include "app/main/KXMFormScript.h"
#include "app/main/KXMHost.h"
#include "app/main/KXMLiveMode.h"
#include "app/main/KXMOutput.h"
#include "app/main/KXMPageNavigation.h"
#include "app/main/KXMProjectBrowser.h"
#include "app/main/KXMServiceCommands.h"
#include "app/main/KXMStartParams.h"
#include "app/main/KXMWindowMemory.h"
#include "script/engine/KxsValue.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QSplitter;
class QTreeWidgetItem;
class QWheelEvent;
class TKXMActions;
class TKXMApp;
class TKXMDeferredWork;
class TKXMDesignPanel;
class TKXMPageArea;
class TKXMPageEditor;
class TKXMStatusPanels;
class TKXMTopBand;
enum TKXMErrorCode : int;

// What the centre shows: the pages of the selected project, or named dashboards.
enum TKXMonitorMode : int { kxmMonitor, kxmDashboard };

class TMainForm : public QMainWindow, public TKXMHost
{
    Q_OBJECT

public:
    // Builds the window and its application object in the order the program
    // relies on (see FormCreate). `arguments` are the start parameters
    // (NAME=value), the program's own name excluded.
    // `exeName` stands for the program's path (tests start the window as if the program
    // lay in a folder of theirs, with its own "sysdata"); empty: the running program.
    explicit TMainForm(const QStringList &arguments, const QString &exeName = QString(), QWidget *parent = nullptr);
    ~TMainForm() override;

    TKXMApp &App() const override { return *FApp; }
    // The project tree and the file list.
    TKXMProjectBrowser &Browser() const { return *FBrowser; }
    // The page control with the page view, and the bottom bar.
    TKXMPageArea &PageArea() const { return *FPageArea; }
    // The design panel with the properties frame.
    TKXMDesignPanel &Design() const { return *FDesign; }
    // The status bar's panels: the file shown, the station, live state and warnings.
    TKXMStatusPanels &Status() const { return *FStatus; }
    // Every action and menu of the window.
    TKXMActions &Actions() const { return *FActions; }
    // Page keys, swipes and the full modes.
    TKXMPageNavigation &Navigation() const { return *FNavigation; }
    // The refresh timer or TCP server, and what the page does on a tick or a notice.
    TKXMLiveMode &Live() const { return *FLive; }
    // Print, PDF and the diagnostic SVG.
    TKXMOutput &Output() const { return *FOutput; }
    // The main script ("KXMMain" of the script folder).
    TKXMFormScript &Script() const { return *FScript; }
    // The Help commands and the hidden service mode.
    TKXMServiceCommands &Service() const { return *FService; }
    // What the command line asks of the window.
    TKXMStartParams &StartParams() const { return *FStartParams; }

    // --- life cycle ----------------------------------------------------------------------------
    // Applies the settings to the tree, filters, recent buttons, timer and page.
    void InitFromSettings();
    // Every caption and hint in the current language.
    void TranslateMainForm();
    // The only place that shows, hides, enables and disables menu items.
    void UpdateMenus();

    // --- errors --------------------------------------------------------------------------------
    // An error the application object reports.
    void AppError(TKXMErrorCode errorCode, const QString &info);
    // Chooses one of the profiles of the profile file; `profile` is the proposal
    // and stays as it is when the user cancels or confirms no entry.
    static void SelectProfile(const QStringList &profiles, QString &profile);

    // --- commands ------------------------------------------------------------------------------
    void FileSettings1Execute();
    void FileExit1Execute();
    // The system asks the program to end: open message boxes and dialogs are
    // cancelled, then the window closes as by "Exit", so everything is written.
    void CloseOnRequest();
    // Writes User.ini and the station's settings and lets go of the application object,
    // as the window does when it goes (once: later calls only answer). False when a
    // settings file could not be written: the program must not end as if it had been.
    bool FormDestroy();

    // --- page view -----------------------------------------------------------------------------
    void GoToPage(int page) override;
    int CurrentPage() const override;
    void RepaintMonitor() override;
    void LoadPageObjects() override;
    void SelectLayout(int layout, bool force = false) override;
    // The page view as the buttons of the bottom bar show it.
    void ShowSEQView();
    void UpdatePageNavigation() override;
    void UpdateScanList();
    bool Editing() const { return FEditing; }

    // --- project tree and file list --------------------------------------------------------------
    // Loads what the tree node stands for (a project file, or nothing).
    void TreeChange();
    void ReloadFiles();
    // The newest files selected as the recent mode says; the anchor moves to the
    // index's current record; the page is repainted.
    void SelectRecentFiles();
    // Selects the project the start names. Unless `readValuesNow` (a start in live
    // mode), its first page shows before the values of its files are read: they
    // follow in the next turn of the event loop.
    void SelectStartProject(QTreeWidgetItem *node, bool readValuesNow);
    void LoadSelection();
    void ClearPage();
    // No project: the file name in the status bar emptied, the project cleared, the
    // page repainted.
    void ClearProjectView();

    // --- page editing ----------------------------------------------------------------------------
    void SetDisplayMode();
    // The page editor (for tests and the benchmark).
    TKXMPageEditor *PageEditor() const { return FPageEditor; }

    // --- project ZIP export and import (KXMMainZip.cpp) ------------------------------------------------
    void MIFileExportClick();
    void MIFileImportClick();

    // Gives the panels their sizes once the window has its own: splitters share out
    // only the room they have.
    void ApplyPanelSizes() override;
    void MakeAllControls() override;

    // Shows the window for the first time: maximised unless User.ini keeps a normal
    // placement.
    void ShowAtStart();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // --- creation (KXMMain.cpp) -----------------------------------------------------------------
    void FormCreate(const QStringList &arguments);
    void FormShow();
    void FormActivate();
    void CreateControls();

    // --- menus and actions (KXMMainActions.cpp) ----------------------------------------------------
    void CreateActions();
    void ConnectActions();
    // The project editor's menu items (KXMMainProjectEditor.cpp).
    void ConnectProjectEditorActions();
    void RunProjectEditorFor(const QString &path);

    // --- tree and files (KXMMainTree.cpp) ------------------------------------------------------------
    void ConnectBrowser();
    // Live mode and what follows its ticks and notices.
    void CreateLiveMode();
    // What follows a new selection in the project browser.
    void BrowserSelectionChanged(TKXMSelectionChange change);
    void ProjectAfterLoad();
    // The three kinds of tree node: a folder of projects shown together, one project
    // file, anything else (nothing shown).
    void TreeChangeAcrossProjects();
    void TreeChangeProject(const QString &path);
    void TreeChangeNothing();
    // A folder's projects can be shown together only with the shared format file.
    bool CanShowAcrossProjects() const;
    // The status warning for a project without format columns.
    void UpdateFormatWarning();

    // --- page (KXMMainPage.cpp) --------------------------------------------------------------------
    void ConnectPageActions();
    // The trend charts of one feature, or of every feature (none).
    void ComboFeaturesChange(const QString &feature);
    // The buttons of the bottom bar (TKXMPageArea::TView).
    void BottomBarClick(int view);
    // The first selected measurement file as it stands in its file.

    // --- page editing (KXMMainEdit.cpp) ------------------------------------------------------------
    void CreatePageEditor();
    void DestroyPageEditor();
    void EditingChanged();

    // --- fields ------------------------------------------------------------------------------------
    std::unique_ptr<TKXMApp> FApp;
    std::unique_ptr<TKXMFormScript> FScript;
    std::unique_ptr<TKXMStartParams> FStartParams;
    std::unique_ptr<TKXMWindowMemory> FWindowMemory;
    TKXMonitorMode FMode = kxmMonitor;
    bool FEditing = false;
    bool FShown = false;
    int FCancelledBoxes = 0;                         // by CloseOnRequest
    int FCloseTries = 0;                             // by CloseOnRequest, refused while a job ran
    bool FTerminating = false;                       // the system asked the program to end
    bool FSettingsSaved = true;                      // false once writing User.ini or the station's settings failed
    std::unique_ptr<TKXMPageNavigation> FNavigation; // page keys, swipes and the full modes
    QPointer<TKXMDeferredWork> FStartValues;         // the start's index and values, after its first page
    bool FDeferStartValues = false;                  // set while the start selects its project

    // The pieces the window owns, children in its object tree; every other control is
    // found by name.
    TKXMActions *FActions = nullptr;
    TKXMTopBand *FTopBand = nullptr;
    TKXMStatusPanels *FStatus = nullptr;
    TKXMProjectBrowser *FBrowser = nullptr;
    QSplitter *SplitterTree = nullptr;
    QSplitter *SplitterShapeProps = nullptr;
    TKXMPageArea *FPageArea = nullptr;
    TKXMDesignPanel *FDesign = nullptr;
    TKXMPageEditor *FPageEditor = nullptr;
    TKXMLiveMode *FLive = nullptr;
    TKXMOutput *FOutput = nullptr;
    TKXMServiceCommands *FService = nullptr;
};
