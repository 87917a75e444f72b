#pragma once
// The main window's actions and menus: every QAction and QMenu is made here, once,
// under the name scripts and tests find it by (MIPrint, MIExtraScript1, ...), and
// stays in the window's object tree where it always was. The window's code reaches
// them through the typed members, never by name. One routine gives them
// their texts in the current language, and one decides which are shown and enabled:
// no other code of the window enables or hides them.
//
// What an action does is wired by the window, which is where the pieces meet.
#include <QObject>
#include <QPoint>
#include <array>

class QAction;
class QMainWindow;
class QMenu;
class QToolButton;
class QWidget;

// What the menus' state follows.
struct TKXMMenuState
{
    bool ProjectLoaded = false; // a project is shown: it can be printed and exported
    bool Editing = false;       // page editing: the Edit menu
    bool LiveMode = false;      // live mode: nothing is opened, imported or exported
};

class TKXMActions : public QObject
{
    Q_OBJECT

public:
    static constexpr int ScriptItemCount = 5;

    explicit TKXMActions(QMainWindow &form);

    // The commands that menu items and buttons share (FileSettings1, FileExit1, ...).
    void CreateActions();
    // The main menu, the full-screen button's menu, the filter fields' menu and the
    // service mode's key.
    void CreateMenus(QToolButton *fullScreenButton);
    // The project tree's menu.
    void CreateTreePopup(QWidget *tree);
    // Menu items that stand for a shared command run it and follow its state.
    void BindSharedCommands();

    // The commands that menu items and buttons share.
    QAction *SettingsCommand() const { return m_settingsCommand; } // FileSettings1
    QAction *ExitCommand() const { return m_exitCommand; }         // FileExit1
    QAction *NewCommand() const { return m_newCommand; }           // FileNew1
    QAction *SaveAsCommand() const { return m_saveAsCommand; }     // FileSaveAs1
    QAction *AboutCommand() const { return m_aboutCommand; }       // HelpAbout1

    QMenu *FileMenu() const { return m_fileMenu; }
    QAction *FileNewProject() const { return m_fileNewProject; }
    QAction *FileImport() const { return m_fileImport; }
    QAction *FileExport() const { return m_fileExport; }
    QAction *FileSave() const { return m_fileSave; }
    QAction *SaveDebugSvg() const { return m_saveDebugSvg; }
    QAction *Print() const { return m_print; }

    QMenu *EditMenu() const { return m_editMenu; }
    QAction *BringToFront() const { return m_bringToFront; }
    QAction *BringForward() const { return m_bringForward; }
    QAction *SendToBack() const { return m_sendToBack; }
    QAction *SendBackward() const { return m_sendBackward; }

    QAction *ScriptItem(int index) const { return m_scriptItems[index - 1]; } // "Script 1" .. "Script 5" (1-based)
    QMenu *ServiceMenu() const { return m_serviceMenu; }
    QAction *SampleData() const { return m_sampleData; }
    QAction *ForceException() const { return m_forceException; }
    QAction *ServiceModeToggle() const { return m_serviceModeToggle; }
    QAction *SessionLog() const { return m_sessionLog; }

    QMenu *FullScreenMenu() const { return m_fullScreenMenu; }
    QAction *FullScreen() const { return m_fullScreen; }
    QAction *FullWindow() const { return m_fullWindow; }

    QMenu *TreePopup() const { return m_treePopup; }
    QAction *TreeNewProject() const { return m_treeNewProject; }
    QAction *TreeEditProject() const { return m_treeEditProject; }
    QAction *TreeDelete() const { return m_treeDelete; }

    QMenu *FilterFieldMenu() const { return m_filterFieldMenu; }

    // Every caption and hint of the window that follows the language.
    void Translate();
    // The menus as `state` wants them: a top-level menu shows when it has something to offer.
    void UpdateMenus(const TKXMMenuState &state);
    // Shows the tree's menu at `globalPos`; only a multi-part project is edited or
    // deleted from the tree.
    void PopupTreeMenu(bool multiPartProject, QPoint globalPos);
    // The Service menu shows in service mode only.
    void SetServiceMenuVisible(bool visible);

private:
    QMainWindow &m_form;
    QAction *m_settingsCommand = nullptr;
    QAction *m_exitCommand = nullptr;
    QAction *m_newCommand = nullptr;
    QAction *m_saveAsCommand = nullptr;
    QAction *m_aboutCommand = nullptr;
    QMenu *m_fileMenu = nullptr;
    QAction *m_fileNewProject = nullptr;
    QAction *m_fileImport = nullptr;
    QAction *m_fileExport = nullptr;
    QAction *m_fileSave = nullptr;
    QAction *m_fileSaveAs = nullptr;
    QAction *m_saveDebugSvg = nullptr;
    QAction *m_print = nullptr;
    QAction *m_settings = nullptr;
    QAction *m_fileExit = nullptr;
    QMenu *m_editMenu = nullptr;
    QAction *m_bringToFront = nullptr;
    QAction *m_bringForward = nullptr;
    QAction *m_sendToBack = nullptr;
    QAction *m_sendBackward = nullptr;
    std::array<QAction *, ScriptItemCount> m_scriptItems{};
    QMenu *m_serviceMenu = nullptr;
    QAction *m_sampleData = nullptr;
    QAction *m_forceException = nullptr;
    QAction *m_serviceModeToggle = nullptr;
    QAction *m_sessionLog = nullptr;
    QAction *m_helpAbout = nullptr;
    QMenu *m_fullScreenMenu = nullptr;
    QAction *m_fullScreen = nullptr;
    QAction *m_fullWindow = nullptr;
    QMenu *m_treePopup = nullptr;
    QAction *m_treeNewProject = nullptr;
    QAction *m_treeEditProject = nullptr;
    QAction *m_treeDelete = nullptr;
    QMenu *m_filterFieldMenu = nullptr;
};
