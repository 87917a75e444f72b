/*
 * Builds the main window's shared commands, its menu bar, the tree and full-screen popups, and
 * then their captions, access letters and enabled states. CreateActions puts the shared commands
 * on the form. CreateMenus and CreateTreePopup build the menus and record their items in members.
 * BindSharedCommands ties the menu items to the shared commands, so it runs after both. Translate
 * reads the popups and the commands, and UpdateMenus reads the menu bar and the items, so each of
 * them needs all of these built first. The caption tables are keyed by the object names given
 * here, so a renamed item must be renamed in its table too.
 */
#include "app/main/KXMActions.h"

#include "app/main/KXMCaptions.h"
#include "core/common/ZelLang.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolButton>
#include <algorithm>

using namespace ZelLang;
using namespace KXMCaptions;

namespace {

// The captions of the menus and their items.
constexpr TCaptionRow MenuCaptions[] = {
    {"MIFile", txtMenuFile, false, ckCaption},
    {"MIFileNewProject", txtNewProject, true, ckCaption},
    {"MIFileOpen", txtOpen, false, ckCaption},
    {"MIFileImport", txtImport, true, ckCaption},
    {"MIFileExport", txtExport, true, ckCaption},
    {"MIFileSave", txtSave, false, ckCaption},
    {"MIFileSaveAs", txtSaveAs, true, ckCaption},
    {"MIPrint", txtPrint, true, ckCaption},
    {"MIFileClose", txtClose, false, ckCaption},
    {"MISettings", txtSettings, true, ckCaption},
    {"MIFileExit", txtExit, false, ckCaption},
    {"MIEdit", txtMenuEdit, false, ckCaption},
    {"MIEditBringToFront1", txtBringToFront, false, ckCaption},
    {"MIEditBringToFront2", txtBringToFront, false, ckCaption},
    {"MIEditBringForward", txtBringForward, false, ckCaption},
    {"MIEditSendToBack1", txtSendToBack, false, ckCaption},
    {"MIEditSendToBack2", txtSendToBack, false, ckCaption},
    {"MIEditSendBackward", txtSendBackward, false, ckCaption},
    {"MITools", txtMenuTools, false, ckCaption},
    {"MIHelpAbout", txtMenuAbout, false, ckCaption},
    {"MIHelpSystemLog", txtSessionLog, true, ckCaption},
};

// The captions of the tree popup, applied on their own in Translate; the names must match those
// CreateTreePopup gives.
constexpr TCaptionRow TreeMenuCaptions[] = {
    {"MITreeNewProject", txtNewProject, true, ckCaption},
    {"MITreeEditProject", txtEditProject, true, ckCaption},
    {"MITreeDelete", txtDelete, false, ckCaption},
};

// The captions of the full-screen popup, which hangs on a button rather than on the bar.
constexpr TCaptionRow FullScreenMenuCaptions[] = {
    {"MIFullScreen", txtFullScreen, false, ckCaption},
    {"MIFullWindow", txtFullWindow, false, ckCaption},
};

// The key that switches the service mode (with Ctrl and Shift).
constexpr auto ServiceModeKey = Qt::Key_F12;

// The object name is the key that the caption tables and the command-key hash in Translate use;
// `parent` owns the action.
QAction *NamedAction(const QString &name, QObject *parent)
{
    auto *action = new QAction(parent);
    action->setObjectName(name);
    return action;
}

// Named for the same lookup as NamedAction; `parent` owns the menu.
QMenu *NamedMenu(const QString &name, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(name);
    return menu;
}

// A new item of `menu` named `name`.
QAction *AddItem(QMenu *menu, const QString &name)
{
    QAction *item = NamedAction(name, menu);
    menu->addAction(item);
    return item;
}

// `caption` with an access letter: its first letter or digit that is not `taken`
// (which then holds it). A caption without a free one stays without.
QString WithAccessLetter(QString caption, QSet<QChar> &taken)
{
    // Any earlier marker is removed first, so running Translate again moves the letter instead of
    // adding a second one.
    caption.remove(u'&');
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Upper case makes 's' and 'S' one key. With `taken` = {E}, "Export" skips E and gets
        // "E&xport", and X is then taken.
        const QChar key = caption[i].toUpper();
        if (!key.isLetterOrNumber() || taken.contains(key))
            continue;
        taken.insert(key);
        caption.insert(i, u'&');
        break;
    }
    return caption;
}

// Every item of `menu` and of its submenus gets an access letter of its own within
// its menu, in the language shown, and the shortcut of the command it runs where the
// item itself has none (shown after a tab, as menus show shortcuts).
void AssignItemMnemonics(QMenu *menu, const QHash<QString, QKeySequence> &commandKeys)
{
    QSet<QChar> taken;
    for (QAction *item : menu->actions()) {
        if (item->isSeparator())
            continue;
        // Text after a tab is the shortcut added by an earlier run; dropping it keeps the shortcut
        // out of the letter search and stops it being appended twice.
        QString text = item->text().section(u'\t', 0, 0);
        text = WithAccessLetter(text, taken);
        // Only items without a shortcut of their own get one here, since an item's own shortcut is
        // already shown. For Exit this appends a tab and Ctrl+Q in the platform's notation.
        if (item->shortcut().isEmpty() && commandKeys.contains(item->objectName()))
            text += u'\t' + commandKeys.value(item->objectName()).toString(QKeySequence::NativeText);
        item->setText(text);
        // The recursion starts a fresh `taken` set, so letters only need to differ within one
        // menu. The submenu's title got its letter above, through its menu action's text.
        if (QMenu *sub = item->menu())
            AssignItemMnemonics(sub, commandKeys);
    }
}

// Gives each top-level menu of the bar a key (Alt+letter) of its own: the first
// letter of its title that no menu before it took; and the items their letters.
void AssignMenuMnemonics(QMenuBar *bar, const QHash<QString, QKeySequence> &commandKeys)
{
    // One set for the whole bar, so each Alt+letter opens one menu. Hidden menus take letters too.
    QSet<QChar> taken;
    for (QAction *top : bar->actions()) {
        QMenu *menu = top->menu();
        if (!menu)
            continue;
        menu->setTitle(WithAccessLetter(menu->title(), taken));
        AssignItemMnemonics(menu, commandKeys);
    }
}

// A top-level menu shows when it has something to offer: an item that is visible
// and is no separator.
bool HasVisibleItem(const QMenu *menu)
{
    const QList<QAction *> items = menu->actions();
    // A menu with no items, or only separators and hidden items, counts as empty.
    return std::any_of(items.begin(), items.end(),
                       [](const QAction *item) { return item->isVisible() && !item->isSeparator(); });
}

} // namespace

// Parented to the form, so the form deletes it; `m_form` must stay valid, which it does as the
// owner.
TKXMActions::TKXMActions(QMainWindow &form) : QObject(&form), m_form(form) {}

void TKXMActions::CreateActions()
{
    // The commands that menu items and buttons share.
    const auto command = [this](const char *name) {
        QAction *action = NamedAction(QLatin1String(name), &m_form);
        // Added to the form, so the command's shortcuts work whether or not a menu shows it.
        m_form.addAction(action);
        return action;
    };
    m_settingsCommand = command("FileSettings1");
    m_exitCommand = command("FileExit1");
    m_newCommand = command("FileNew1");
    m_saveAsCommand = command("FileSaveAs1");
    m_aboutCommand = command("HelpAbout1");
    // Translate shows the second shortcut (Ctrl+Q) next to the Exit item.
    m_exitCommand->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_Q)});
}

void TKXMActions::CreateMenus(QToolButton *fullScreenButton)
{
    QMenuBar *bar = m_form.menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    QMenu *file = m_fileMenu = NamedMenu(QStringLiteral("MIFile"), bar);
    m_fileNewProject = AddItem(file, QStringLiteral("MIFileNewProject"));
    file->addSeparator();
    QAction *openItem = AddItem(file, QStringLiteral("MIFileOpen"));
    m_fileImport = AddItem(file, QStringLiteral("MIFileImport"));
    m_fileExport = AddItem(file, QStringLiteral("MIFileExport"));
    m_fileSave = AddItem(file, QStringLiteral("MIFileSave"));
    m_fileSaveAs = AddItem(file, QStringLiteral("MIFileSaveAs"));
    // Hidden like the other items listed below, but hidden items still get an access letter in
    // Translate.
    m_saveDebugSvg = AddItem(file, QStringLiteral("SavetoDebugEMF1"));
    m_print = AddItem(file, QStringLiteral("MIPrint"));
    QAction *closeItem = AddItem(file, QStringLiteral("MIFileClose"));
    file->addSeparator();
    m_settings = AddItem(file, QStringLiteral("MISettings"));
    file->addSeparator();
    m_fileExit = AddItem(file, QStringLiteral("MIFileExit"));
    // Present for later use and hidden until then.
    for (QAction *item : {openItem, m_fileSave, m_saveDebugSvg, closeItem})
        item->setVisible(false);
    // Print has its own shortcut, so Translate appends nothing to it.
    m_print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    bar->addMenu(file);

    QMenu *edit = m_editMenu = NamedMenu(QStringLiteral("MIEdit"), bar);
    QMenu *toFront = NamedMenu(QStringLiteral("MIEditBringToFront1"), edit);
    m_bringToFront = AddItem(toFront, QStringLiteral("MIEditBringToFront2"));
    m_bringToFront->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Home));
    m_bringForward = AddItem(toFront, QStringLiteral("MIEditBringForward"));
    m_bringForward->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up));
    QMenu *toBack = NamedMenu(QStringLiteral("MIEditSendToBack1"), edit);
    m_sendToBack = AddItem(toBack, QStringLiteral("MIEditSendToBack2"));
    m_sendToBack->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_End));
    m_sendBackward = AddItem(toBack, QStringLiteral("MIEditSendBackward"));
    m_sendBackward->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down));
    for (QAction *item : {m_bringToFront, m_bringForward, m_sendToBack, m_sendBackward})
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut); // the page view's keys while editing
    edit->addMenu(toFront);
    edit->addMenu(toBack);
    bar->addMenu(edit);

    QMenu *view = NamedMenu(QStringLiteral("MIWindow"), bar);
    // Fixed title with no row in MenuCaptions, so Translate leaves it as it is. No items are added
    // here, so UpdateMenus hides this menu.
    view->setTitle(QStringLiteral("View"));
    bar->addMenu(view);

    QMenu *tools = NamedMenu(QStringLiteral("MITools"), bar);
    // The items are numbered from 1 in their names and text and stored from index 0; all of them
    // start hidden.
    for (int i = 1; i <= ScriptItemCount; ++i) {
        QAction *script = m_scriptItems[i - 1] = NamedAction(QStringLiteral("MIExtraScript%1").arg(i), tools);
        script->setText(QStringLiteral("Script %1").arg(i));
        script->setVisible(false);
        tools->addAction(script);
    }
    tools->addSeparator();
    QMenu *service = m_serviceMenu = NamedMenu(QStringLiteral("MIExtraService"), tools);
    service->setTitle(QStringLiteral("Service"));
    m_sampleData = AddItem(service, QStringLiteral("MIExtraSampleData"));
    m_sampleData->setText(QStringLiteral("Create Sample Files..."));
    m_forceException = AddItem(service, QStringLiteral("ForceException1"));
    m_forceException->setText(QStringLiteral("Force Exception"));
    // addMenu returns the submenu's action; hiding that action hides Service inside Tools, and
    // SetServiceMenuVisible shows it again.
    tools->addMenu(service)->setVisible(false);
    bar->addMenu(tools);

    QMenu *help = NamedMenu(QStringLiteral("MIHelp"), bar);
    help->setTitle(QStringLiteral("?"));
    m_sessionLog = AddItem(help, QStringLiteral("MIHelpSystemLog"));
    m_sessionLog->setText(QStringLiteral("Session Log..."));
    m_helpAbout = AddItem(help, QStringLiteral("MIHelpAbout"));
    // MIHelpAbout also has a row in MenuCaptions.
    m_helpAbout->setText(QStringLiteral("&Info..."));
    bar->addMenu(help);

    // The button owns and opens this popup. It is not on the bar, so Translate gives it letters
    // separately.
    QMenu *fullScreen = m_fullScreenMenu = NamedMenu(QStringLiteral("PopupFullScreen"), fullScreenButton);
    m_fullScreen = AddItem(fullScreen, QStringLiteral("MIFullScreen"));
    m_fullWindow = AddItem(fullScreen, QStringLiteral("MIFullWindow"));
    fullScreenButton->setMenu(fullScreen);

    // Created empty here.
    m_filterFieldMenu = NamedMenu(QStringLiteral("PopupFilterFields"), &m_form);

    QAction *toggle = m_serviceModeToggle = NamedAction(QStringLiteral("ActServiceMode"), &m_form);
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | ServiceModeKey));
    // The page view has keys of its own, but none with Ctrl+Shift+F12: the toggle
    // works wherever the focus is.
    toggle->setShortcutContext(Qt::WindowShortcut);
    // A window-context shortcut needs the action on a widget of the window, and the form is that
    // widget.
    m_form.addAction(toggle);
}

void TKXMActions::CreateTreePopup(QWidget *tree)
{
    m_treePopup = NamedMenu(QStringLiteral("PopupTree"), tree);
    m_treeNewProject = AddItem(m_treePopup, QStringLiteral("MITreeNewProject"));
    m_treeEditProject = AddItem(m_treePopup, QStringLiteral("MITreeEditProject"));
    m_treeDelete = AddItem(m_treePopup, QStringLiteral("MITreeDelete"));
}

void TKXMActions::BindSharedCommands()
{
    const auto bind = [this](QAction *menuItem, QAction *shared) {
        // Either route runs the shared command's handlers exactly once.
        connect(menuItem, &QAction::triggered, shared, &QAction::trigger);
        // `changed` fires only on later changes, so the next line copies the current state once.
        connect(shared, &QAction::changed, menuItem, [menuItem, shared] { menuItem->setEnabled(shared->isEnabled()); });
        menuItem->setEnabled(shared->isEnabled());
    };
    bind(m_settings, m_settingsCommand);
    bind(m_fileExit, m_exitCommand);
    bind(m_fileSaveAs, m_saveAsCommand);
    bind(m_helpAbout, m_aboutCommand);
}

void TKXMActions::Translate()
{
    // Needs CreateMenus and CreateTreePopup to have run, since both popups are dereferenced here.
    Apply(*m_form.menuBar(), MenuCaptions);
    Apply(*m_treePopup, TreeMenuCaptions);
    Apply(*m_fullScreenMenu, FullScreenMenuCaptions);
    // Menu items that run a shared command show its shortcut.
    const QHash<QString, QKeySequence> commandKeys{{m_fileExit->objectName(), m_exitCommand->shortcuts().value(1)}};
    AssignMenuMnemonics(m_form.menuBar(), commandKeys);
    // The empty hash means popup items get letters but no command shortcuts.
    for (QMenu *popup : {m_treePopup, m_fullScreenMenu})
        AssignItemMnemonics(popup, {});
}

void TKXMActions::UpdateMenus(const TKXMMenuState &state)
{
    // Visibility is first derived from the items. The Edit line below has to come after this loop,
    // or the loop would overwrite it.
    for (QAction *top : m_form.menuBar()->actions())
        if (QMenu *menu = top->menu())
            top->setVisible(HasVisibleItem(menu));

    // Disabling `m_saveAsCommand` also disables the Save As item through its binding.
    for (QAction *item : {m_fileExport, m_fileSaveAs, m_print, m_saveAsCommand})
        item->setEnabled(state.ProjectLoaded);

    m_editMenu->menuAction()->setVisible(state.Editing);
    // Live mode shows what arrives; nothing is opened, imported or exported meanwhile.
    m_fileMenu->menuAction()->setEnabled(!state.LiveMode);
}

void TKXMActions::PopupTreeMenu(bool multiPartProject, QPoint globalPos)
{
    // New Project is always offered; edit and delete only for a multi-part project.
    m_treeEditProject->setVisible(multiPartProject);
    m_treeDelete->setVisible(multiPartProject);
    m_treePopup->popup(globalPos);
}

// Toggles the Tools entry hidden in CreateMenus.
void TKXMActions::SetServiceMenuVisible(bool visible) { m_serviceMenu->menuAction()->setVisible(visible); }
