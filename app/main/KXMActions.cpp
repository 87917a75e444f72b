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

constexpr TCaptionRow TreeMenuCaptions[] = {
    {"MITreeNewProject", txtNewProject, true, ckCaption},
    {"MITreeEditProject", txtEditProject, true, ckCaption},
    {"MITreeDelete", txtDelete, false, ckCaption},
};

constexpr TCaptionRow FullScreenMenuCaptions[] = {
    {"MIFullScreen", txtFullScreen, false, ckCaption},
    {"MIFullWindow", txtFullWindow, false, ckCaption},
};

// The items of the File menu, in order; "-" is a separator.
constexpr const char *FileMenuItems[] = {"MIFileNewProject",
                                         "-",
                                         "MIFileOpen",
                                         "MIFileImport",
                                         "MIFileExport",
                                         "MIFileSave",
                                         "MIFileSaveAs",
                                         "SavetoDebugEMF1",
                                         "MIPrint",
                                         "MIFileClose",
                                         "-",
                                         "MISettings",
                                         "-",
                                         "MIFileExit"};
// Present for later use and hidden until then.
constexpr const char *HiddenFileItems[] = {"MIFileOpen", "MIFileSave", "SavetoDebugEMF1", "MIFileClose"};

// The key that switches the service mode (with Ctrl and Shift).
constexpr auto ServiceModeKey = Qt::Key_F12;

QAction *NamedAction(const QString &name, QObject *parent)
{
    auto *action = new QAction(parent);
    action->setObjectName(name);
    return action;
}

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
    caption.remove(u'&');
    for (qsizetype i = 0; i < caption.size(); ++i) {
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
        QString text = item->text().section(u'\t', 0, 0);
        text = WithAccessLetter(text, taken);
        if (item->shortcut().isEmpty() && commandKeys.contains(item->objectName()))
            text += u'\t' + commandKeys.value(item->objectName()).toString(QKeySequence::NativeText);
        item->setText(text);
        if (QMenu *sub = item->menu())
            AssignItemMnemonics(sub, commandKeys);
    }
}

// Gives each top-level menu of the bar a key (Alt+letter) of its own: the first
// letter of its title that no menu before it took; and the items their letters.
void AssignMenuMnemonics(QMenuBar *bar, const QHash<QString, QKeySequence> &commandKeys)
{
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
    return std::any_of(items.begin(), items.end(),
                       [](const QAction *item) { return item->isVisible() && !item->isSeparator(); });
}

} // namespace

TKXMActions::TKXMActions(QMainWindow &form) : QObject(&form), m_form(form) {}

QAction *TKXMActions::Action(const char *name) const { return m_form.findChild<QAction *>(QLatin1String(name)); }

QMenu *TKXMActions::Menu(const char *name) const { return m_form.findChild<QMenu *>(QLatin1String(name)); }

QAction *TKXMActions::ScriptItem(int index) const
{
    return m_form.findChild<QAction *>(QStringLiteral("MIExtraScript%1").arg(index));
}

void TKXMActions::CreateActions()
{
    // The commands that menu items and buttons share.
    for (const char *name : {"FileSettings1", "FileExit1", "FileNew1", "FileSaveAs1", "HelpAbout1"})
        m_form.addAction(NamedAction(QLatin1String(name), &m_form));
    Action("FileExit1")->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_Q)});
}

void TKXMActions::CreateMenus(QToolButton *fullScreenButton)
{
    QMenuBar *bar = m_form.menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    QMenu *file = NamedMenu(QStringLiteral("MIFile"), bar);
    for (const char *name : FileMenuItems) {
        if (QLatin1String(name) == QLatin1String("-"))
            file->addSeparator();
        else
            file->addAction(NamedAction(QLatin1String(name), file));
    }
    for (const char *name : HiddenFileItems)
        file->findChild<QAction *>(QLatin1String(name))->setVisible(false);
    file->findChild<QAction *>(QStringLiteral("MIPrint"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    bar->addMenu(file);

    QMenu *edit = NamedMenu(QStringLiteral("MIEdit"), bar);
    QMenu *toFront = NamedMenu(QStringLiteral("MIEditBringToFront1"), edit);
    AddItem(toFront, QStringLiteral("MIEditBringToFront2"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Home));
    AddItem(toFront, QStringLiteral("MIEditBringForward"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up));
    QMenu *toBack = NamedMenu(QStringLiteral("MIEditSendToBack1"), edit);
    AddItem(toBack, QStringLiteral("MIEditSendToBack2"))->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_End));
    AddItem(toBack, QStringLiteral("MIEditSendBackward"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down));
    for (QAction *item : toFront->actions() + toBack->actions())
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut); // the page view's keys while editing
    edit->addMenu(toFront);
    edit->addMenu(toBack);
    bar->addMenu(edit);

    QMenu *view = NamedMenu(QStringLiteral("MIWindow"), bar);
    view->setTitle(QStringLiteral("View"));
    bar->addMenu(view);

    QMenu *tools = NamedMenu(QStringLiteral("MITools"), bar);
    for (int i = 1; i <= ScriptItemCount; ++i) {
        QAction *script = NamedAction(QStringLiteral("MIExtraScript%1").arg(i), tools);
        script->setText(QStringLiteral("Script %1").arg(i));
        script->setVisible(false);
        tools->addAction(script);
    }
    tools->addSeparator();
    QMenu *service = NamedMenu(QStringLiteral("MIExtraService"), tools);
    service->setTitle(QStringLiteral("Service"));
    AddItem(service, QStringLiteral("MIExtraSampleData"))->setText(QStringLiteral("Create Sample Files..."));
    AddItem(service, QStringLiteral("ForceException1"))->setText(QStringLiteral("Force Exception"));
    tools->addMenu(service)->setVisible(false);
    bar->addMenu(tools);

    QMenu *help = NamedMenu(QStringLiteral("MIHelp"), bar);
    help->setTitle(QStringLiteral("?"));
    AddItem(help, QStringLiteral("MIHelpSystemLog"))->setText(QStringLiteral("Session Log..."));
    AddItem(help, QStringLiteral("MIHelpAbout"))->setText(QStringLiteral("&Info..."));
    bar->addMenu(help);

    QMenu *fullScreen = NamedMenu(QStringLiteral("PopupFullScreen"), fullScreenButton);
    fullScreen->addAction(NamedAction(QStringLiteral("MIFullScreen"), fullScreen));
    fullScreen->addAction(NamedAction(QStringLiteral("MIFullWindow"), fullScreen));
    fullScreenButton->setMenu(fullScreen);

    m_filterFieldMenu = NamedMenu(QStringLiteral("PopupFilterFields"), &m_form);

    QAction *toggle = NamedAction(QStringLiteral("ActServiceMode"), &m_form);
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | ServiceModeKey));
    // The page view has keys of its own, but none with Ctrl+Shift+F12: the toggle
    // works wherever the focus is.
    toggle->setShortcutContext(Qt::WindowShortcut);
    m_form.addAction(toggle);
}

void TKXMActions::CreateTreePopup(QWidget *tree)
{
    m_treePopup = NamedMenu(QStringLiteral("PopupTree"), tree);
    for (const char *name : {"MITreeNewProject", "MITreeEditProject", "MITreeDelete"})
        m_treePopup->addAction(NamedAction(QLatin1String(name), m_treePopup));
}

void TKXMActions::BindSharedCommands()
{
    const auto bind = [this](const char *item, const char *command) {
        QAction *menuItem = Action(item);
        QAction *shared = Action(command);
        connect(menuItem, &QAction::triggered, shared, &QAction::trigger);
        connect(shared, &QAction::changed, menuItem, [menuItem, shared] { menuItem->setEnabled(shared->isEnabled()); });
        menuItem->setEnabled(shared->isEnabled());
    };
    bind("MISettings", "FileSettings1");
    bind("MIFileExit", "FileExit1");
    bind("MIFileSaveAs", "FileSaveAs1");
    bind("MIHelpAbout", "HelpAbout1");
}

void TKXMActions::Translate()
{
    Apply(*m_form.menuBar(), MenuCaptions);
    Apply(*m_treePopup, TreeMenuCaptions);
    Apply(*Menu("PopupFullScreen"), FullScreenMenuCaptions);
    // Menu items that run a shared command show its shortcut.
    const QHash<QString, QKeySequence> commandKeys{
        {QStringLiteral("MIFileExit"), Action("FileExit1")->shortcuts().value(1)}};
    AssignMenuMnemonics(m_form.menuBar(), commandKeys);
    for (QMenu *popup : {m_treePopup, Menu("PopupFullScreen")})
        AssignItemMnemonics(popup, {});
}

void TKXMActions::UpdateMenus(const TKXMMenuState &state)
{
    for (QAction *top : m_form.menuBar()->actions())
        if (QMenu *menu = top->menu())
            top->setVisible(HasVisibleItem(menu));

    for (const char *name : {"MIFileExport", "MIFileSaveAs", "MIPrint"})
        Action(name)->setEnabled(state.ProjectLoaded);
    Action("FileSaveAs1")->setEnabled(state.ProjectLoaded);

    Menu("MIEdit")->menuAction()->setVisible(state.Editing);
    // Live mode shows what arrives; nothing is opened, imported or exported meanwhile.
    Menu("MIFile")->menuAction()->setEnabled(!state.LiveMode);
}

void TKXMActions::PopupTreeMenu(bool multiPartProject, QPoint globalPos)
{
    Action("MITreeEditProject")->setVisible(multiPartProject);
    Action("MITreeDelete")->setVisible(multiPartProject);
    m_treePopup->popup(globalPos);
}

void TKXMActions::SetServiceMenuVisible(bool visible)
{
    if (QMenu *menu = Menu("MIExtraService"))
        menu->menuAction()->setVisible(visible);
}
