// The main window's menus and actions: made once under their names, captioned in
// one routine, enabled and shown in one routine.
#include "app/main/KXMMain.h"

#include "app/controls/ZelControls.h"
#include "app/dialogs/KXQtTexts.h"
#include "app/main/KXMMainWidgets.h"
#include "app/settings/KXMApp.h"
#include "core/KXProject.h"
#include "core/ZelLang.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMultiHash>
#include <QSet>
#include <QToolButton>
#include <QTreeWidget>
#include <stdexcept>

using namespace ZelLang;

namespace {

// What a caption row sets: the caption (text of a menu item or label) or the hint.
enum TCaptionKind { ckCaption, ckHint, ckCaptionAndHint };

struct TCaptionRow
{
    const char *Name;
    int TextId;
    bool Ellipsis; // "..." follows the text
    TCaptionKind Kind;
};

// Every caption and hint of the window that follows the language.
constexpr TCaptionRow CaptionRows[] = {
    {"MIFile", txtMenuFile, false, ckCaption},
    {"MIFileNewProject", txtNewProject, true, ckCaption},
    {"MITreeNewProject", txtNewProject, true, ckCaption},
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
    {"MITreeEditProject", txtEditProject, true, ckCaption},
    {"MITreeDelete", txtDelete, false, ckCaption},
    {"ToolBtnClose", txtExit, false, ckHint},
    {"ToolBtnOpen", txtOpen, false, ckHint},
    // The disk button writes the pages as a PDF file.
    {"ToolBtnSave", txtSaveAsPdf, true, ckCaptionAndHint},
    {"ToolBtnPrint", txtPrint, true, ckHint},
    {"ToolBtnTimer", txtAutoRefresh, false, ckHint},
    {"ToolBtnFullScreen", txtFullScreen, false, ckHint},
    {"MIFullScreen", txtFullScreen, false, ckCaption},
    {"MIFullWindow", txtFullWindow, false, ckCaption},
    {"BtnFirst", txtFirstPage, false, ckHint},
    {"BtnPrior", txtPriorPage, false, ckHint},
    {"BtnNext", txtNextPage, false, ckHint},
    {"BtnLast", txtLastPage, false, ckHint},
    {"BtnLayout_FeatBox", txtFeatureTable, false, ckCaptionAndHint},
    {"BtnLayout_StatsTable", txtStatsTable, false, ckCaptionAndHint},
    {"BtnLayout_LineChart", txtTrendChart, false, ckCaptionAndHint},
    {"BtnLayout_ProfileChart", txtScanChart, false, ckCaptionAndHint},
    {"BtnLayout_LineCycleChart", txtLineCycleChart, false, ckCaptionAndHint},
    {"BtnLayout_ShiftTable", txtShiftTable, false, ckCaptionAndHint},
    {"BtnRefreshMonitor", txtRepaint, false, ckHint},
    {"BtnRefreshDashboard", txtRepaint, false, ckHint},
    {"Btn_PageEdit", txtEditReport, false, ckHint},
    {"Btn_PageEdit2", txtEditReport, false, ckHint},
    {"BtnNewDashboard", txtNewDashboard, false, ckHint},
    {"PnlObjectsTitle", txtObjects, false, ckCaption},
    // The new-object buttons are captioned with the page editor (TranslatePageEditor).
    {"LDateFilter", txtDate, false, ckCaption},
    {"LRecentMeasurements", txtMeasurements, false, ckCaption},
    {"BtnMonitor", txtMonitor, false, ckCaption},
    {"BtnScan", txtScans, false, ckCaption},
};

// The items of the File menu, in order; "-" is a separator.
constexpr const char *FileMenuItems[] = {"MIFileNewProject", "-",       "MIFileOpen",      "MIFileImport",
                                         "MIFileExport",     "MIFileSave", "MIFileSaveAs", "SavetoDebugEMF1",
                                         "MIPrint",          "MIFileClose", "-",           "MISettings",
                                         "-",                "MIFileExit"};
// Present for later use and hidden until then.
constexpr const char *HiddenFileItems[] = {"MIFileOpen", "MIFileSave", "SavetoDebugEMF1", "MIFileClose"};

// A new item of `menu` named `name`.
QAction *AddItem(QMenu *menu, const QString &name)
{
    auto *item = new QAction(menu);
    item->setObjectName(name);
    menu->addAction(item);
    return item;
}

void SetCaption(QObject *object, const QString &text)
{
    if (auto *action = qobject_cast<QAction *>(object))
        action->setText(text);
    else if (auto *menu = qobject_cast<QMenu *>(object))
        menu->setTitle(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(object))
        button->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(object))
        label->setText(text);
}

void SetHint(QObject *object, const QString &text)
{
    if (auto *action = qobject_cast<QAction *>(object)) {
        action->setToolTip(text);
        action->setStatusTip(text);
    } else if (auto *widget = qobject_cast<QWidget *>(object)) {
        widget->setToolTip(text);
    }
}

// Gives each top-level menu of the bar a key (Alt+letter) of its own: the first
// letter of its title that no menu before it took.
void AssignMenuMnemonics(QMenuBar *bar)
{
    QSet<QChar> taken;
    for (QAction *top : bar->actions()) {
        QMenu *menu = top->menu();
        if (!menu)
            continue;
        QString title = menu->title().remove(u'&');
        for (qsizetype i = 0; i < title.size(); ++i) {
            const QChar key = title[i].toUpper();
            if (key.isSpace() || taken.contains(key))
                continue;
            taken.insert(key);
            title.insert(i, u'&');
            break;
        }
        menu->setTitle(title);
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

QAction *TMainForm::NamedAction(const QString &name, QObject *parent)
{
    auto *action = new QAction(parent);
    action->setObjectName(name);
    return action;
}

QMenu *TMainForm::NamedMenu(const QString &name, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(name);
    return menu;
}

void TMainForm::CreateActions()
{
    // The commands that menu items and buttons share.
    for (const char *name : {"FileSettings1", "FileExit1", "FileNew1", "FileSaveAs1", "HelpAbout1"})
        addAction(NamedAction(QLatin1String(name), this));
    findChild<QAction *>(QStringLiteral("FileExit1"))
        ->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_Q)});
}

void TMainForm::CreateMainMenu()
{
    QMenuBar *bar = menuBar();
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
    AddItem(toBack, QStringLiteral("MIEditSendToBack2"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_End));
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
        connect(script, &QAction::triggered, this, [this, i] { MIExtraScriptClick(i); });
        tools->addAction(script);
    }
    tools->addSeparator();
    QMenu *service = NamedMenu(QStringLiteral("MIExtraService"), tools);
    service->setTitle(QStringLiteral("Service"));
    AddItem(service, QStringLiteral("MIExtraSampleData"))
        ->setText(QStringLiteral("Create Sample Files..."));
    AddItem(service, QStringLiteral("ForceException1"))
        ->setText(QStringLiteral("Force Exception"));
    tools->addMenu(service)->setVisible(false);
    bar->addMenu(tools);

    QMenu *help = NamedMenu(QStringLiteral("MIHelp"), bar);
    help->setTitle(QStringLiteral("?"));
    AddItem(help, QStringLiteral("MIHelpSystemLog"))->setText(QStringLiteral("Session Log..."));
    AddItem(help, QStringLiteral("MIHelpAbout"))->setText(QStringLiteral("&Info..."));
    bar->addMenu(help);

    FullScreenMenu = NamedMenu(QStringLiteral("PopupFullScreen"), ToolBtnFullScreen);
    FullScreenMenu->addAction(NamedAction(QStringLiteral("MIFullScreen"), FullScreenMenu));
    FullScreenMenu->addAction(NamedAction(QStringLiteral("MIFullWindow"), FullScreenMenu));
    ToolBtnFullScreen->setMenu(FullScreenMenu);

    PopupFilterFields = NamedMenu(QStringLiteral("PopupFilterFields"), this);
}

void TMainForm::CreateTreePopup()
{
    PopupTree = NamedMenu(QStringLiteral("PopupTree"), Tree);
    for (const char *name : {"MITreeNewProject", "MITreeEditProject", "MITreeDelete"})
        PopupTree->addAction(NamedAction(QLatin1String(name), PopupTree));
}

void TMainForm::ConnectActions()
{
    auto action = [this](const char *name) { return findChild<QAction *>(QLatin1String(name)); };
    // A menu item that stands for a shared command runs it and follows its state.
    auto bind = [&](const char *item, const char *command) {
        QAction *menuItem = action(item);
        QAction *shared = action(command);
        connect(menuItem, &QAction::triggered, shared, &QAction::trigger);
        connect(shared, &QAction::changed, menuItem, [menuItem, shared] { menuItem->setEnabled(shared->isEnabled()); });
        menuItem->setEnabled(shared->isEnabled());
    };
    bind("MISettings", "FileSettings1");
    bind("MIFileExit", "FileExit1");
    bind("MIFileSaveAs", "FileSaveAs1");
    bind("MIHelpAbout", "HelpAbout1");

    connect(action("FileSettings1"), &QAction::triggered, this, &TMainForm::FileSettings1Execute);
    connect(action("FileExit1"), &QAction::triggered, this, &TMainForm::FileExit1Execute);
    connect(action("FileNew1"), &QAction::triggered, this, &TMainForm::FileExit1Execute);
    connect(findChild<QToolButton *>(QStringLiteral("ToolBtnClose")), &QToolButton::clicked, action("FileExit1"),
            &QAction::trigger);
    connect(action("ForceException1"), &QAction::triggered, this, &TMainForm::ForceException1Click);
    ConnectPageActions();
    ConnectTreeActions();
    ConnectOutputActions();
    ConnectServiceActions();
}

void TMainForm::TranslateMainForm()
{
    KXQtTexts::Follow(CurrentLanguage());
    setWindowTitle(FApp ? FApp->AppName() : QStringLiteral("KX Monitor"));
    // One walk over the window's objects, not one a row. A name may stand for a menu
    // item (an action) and, in the tree's popup, for a second item; every object of
    // the name gets the text.
    QMultiHash<QString, QObject *> named;
    for (QObject *object : findChildren<QObject *>())
        if (!object->objectName().isEmpty())
            named.insert(object->objectName(), object);
    for (const TCaptionRow &row : CaptionRows) {
        QString text = LangText(row.TextId);
        if (row.Ellipsis)
            text += QStringLiteral("...");
        const QList<QObject *> objects = named.values(QLatin1String(row.Name));
        for (QObject *object : objects) {
            if (row.Kind != ckHint)
                SetCaption(object, text);
            if (row.Kind != ckCaption)
                SetHint(object, text);
        }
    }
    AssignMenuMnemonics(menuBar());
    TranslatePageEditor();
}

void TMainForm::UpdateMenus()
{
    for (QAction *top : menuBar()->actions())
        if (QMenu *menu = top->menu())
            top->setVisible(HasVisibleItem(menu));

    const bool projectLoaded = FApp && !FApp->Project().SEQName().isEmpty();
    for (const char *name : {"MIFileExport", "MIFileSaveAs", "MIPrint"})
        findChild<QAction *>(QLatin1String(name))->setEnabled(projectLoaded);
    findChild<QAction *>(QStringLiteral("FileSaveAs1"))->setEnabled(projectLoaded);

    findChild<QMenu *>(QStringLiteral("MIEdit"))->menuAction()->setVisible(FEditing);
    // Live mode shows what arrives; nothing is opened, imported or exported meanwhile.
    findChild<QMenu *>(QStringLiteral("MIFile"))->menuAction()->setEnabled(!FLiveMode);
}
