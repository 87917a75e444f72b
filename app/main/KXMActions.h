#pragma once
// The main window's actions and menus: every QAction and QMenu is made here, once,
// under the name scripts and tests find it by (MIPrint, MIExtraScript1, ...), and
// stays in the window's object tree where it always was. One routine gives them
// their texts in the current language, and one decides which are shown and enabled:
// no other code of the window enables or hides them.
//
// What an action does is wired by the window, which is where the pieces meet.
#include <QObject>
#include <QPoint>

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

    QAction *Action(const char *name) const;
    QMenu *Menu(const char *name) const;
    QAction *ScriptItem(int index) const; // "Script 1" .. "Script 5" (1-based)
    QMenu *FilterFieldMenu() const { return m_filterFieldMenu; }

    // Every caption and hint of the window that follows the language.
    void Translate();
    // The menus as `state` wants them: a top-level menu shows when it has something to offer.
    void UpdateMenus(const TKXMMenuState &state);
    // Shows the tree's menu at `globalPos`; only a multi-part project is edited or
    // deleted from the tree.
    void PopupTreeMenu(bool multiPartProject, QPoint globalPos);
    QMenu *TreePopup() const { return m_treePopup; }
    // The Service menu shows in service mode only.
    void SetServiceMenuVisible(bool visible);

private:
    QMainWindow &m_form;
    QMenu *m_treePopup = nullptr;
    QMenu *m_filterFieldMenu = nullptr;
};
