// kxshots <program> <out folder>
//
// Pictures of the windows a user meets, made by the program's own classes in its own
// look and language, for looking at them before a release (tools/screenshots.sh runs
// it once per language under a virtual X server):
//   layout-<button>-page<n>.png   the main window with each layout button on each page
//   edit-<object>.png             page editing with an object of each kind selected
//   settings-<n>-<page>.png       the settings dialog, page by page
//   project-editor-<page>.png     the project editor on the project "Door"
//   error-long.png, error-details.png   the error dialog with a long message
//   about.png                     the about box
//   sample-files-count.png, session-log-save.png   the first question of "Create Sample
//                                 Files..." and the save dialog of "Session Log..."
//   main-1024x768.png             the main window on a small screen
//   main-1366x768.png, edit-1366x768.png   the main window and page editing on a laptop
//                                 screen
// <program> is the program file whose folder holds the "sysdata" profile and so the
// station's settings (folders, language); the project shown is "Door".
#include "app/controls/KXImages.h"
#include "app/controls/KXMStyle.h"
#include "app/controls/ZelButtonGroup.h"
#include "app/dialogs/KXAbout.h"
#include "app/dialogs/KXApplication.h"
#include "app/dialogs/KXDialogService.h"
#include "app/dialogs/KXExceptionDlg.h"
#include "app/dialogs/KXMsgDlg.h"
#include "app/editors/KXProjectEditor.h"
#include "app/main/KXMDesignPanel.h"
#include "app/main/KXMMain.h"
#include "app/main/KXMPageArea.h"
#include "app/main/KXMPageView.h"
#include "app/main/KXMPageEditor.h"
#include "app/service/KXSampleFiles.h"
#include "app/service/KXSessionLogFile.h"
#include "app/settings/KXMApp.h"
#include "app/settings/KXSettingsDlg.h"
#include "core/project/KXProject.h"
#include "layout/page/KXGraphObjectContainer.h"
#include "layout/objects/KXGraphObjects.h"
#include "layout/render/KXReport.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>

namespace {

QString g_out;

// Lets the windows lay themselves out and paint.
void Settle()
{
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

void Shot(QWidget *window, const QString &name)
{
    Settle();
    const QString file = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(file))
        qFatal("cannot write %s", qPrintable(file));
    std::printf("%s\n", qPrintable(file));
    std::fflush(stdout);
}

struct TLayoutButton
{
    const char *Button;
    const char *Name;
};
constexpr TLayoutButton LayoutButtons[] = {
    {"BtnLayout_FeatBox", "feature-table"},  {"BtnLayout_StatsTable", "stats-table"},
    {"BtnLayout_LineChart", "trend-chart"},  {"BtnLayout_ProfileChart", "scan-chart"},
    {"BtnLayout_ShiftTable", "shift-table"}, {"BtnLayout_LineCycleChart", "line-cycle-chart"},
};

void ClickButton(TMainForm &form, const char *name)
{
    if (auto *button = form.findChild<QToolButton *>(QLatin1String(name)))
        button->click();
    else
        qFatal("no button %s", name);
}

void LayoutViews(TMainForm &form)
{
    const int pages = form.App().Project().GroupCount();
    for (const TLayoutButton &layout : LayoutButtons) {
        ClickButton(form, layout.Button);
        for (int page = 1; page <= pages; ++page) {
            form.GoToPage(page);
            Shot(&form, QStringLiteral("layout-%1-page%2").arg(QLatin1String(layout.Name)).arg(page));
        }
    }
    // The trend chart button with a characteristic type chosen: one chart a point.
    ClickButton(form, "BtnLayout_LineChart");
    if (auto *types = form.findChild<QComboBox *>(QStringLiteral("ComboFeatures"))) {
        types->setCurrentIndex(types->findText(QStringLiteral("Gap")));
        emit types->activated(types->currentIndex());
        for (int page = 2; page <= pages; ++page) {
            form.GoToPage(page);
            Shot(&form, QStringLiteral("layout-trend-chart-gap-page%1").arg(page));
        }
        types->setCurrentIndex(0);
        emit types->activated(0);
    }
    ClickButton(form, "BtnLayout_FeatBox");
    form.GoToPage(1);
}

// Page editing with the first object of each kind of the page selected.
void EditingViews(TMainForm &form)
{
    const struct
    {
        const char *Layout;
        int Page;
        TObjType Type;
        const char *Name;
    } objects[] = {
        {"BtnLayout_FeatBox", 1, otTextField, "text-field"},
        {"BtnLayout_FeatBox", 1, otImage, "image"},
        {"BtnLayout_FeatBox", 2, otFeatTable, "feature-table"},
        {"BtnLayout_ShiftTable", 1, otKPIObject, "kpi-box"},
        {"BtnLayout_ShiftTable", 1, otPareto, "pareto"},
        {"BtnLayout_ShiftTable", 1, otShiftTable, "shift-table"},
        {"BtnLayout_ShiftTable", 1, otLineCycleChart, "line-cycle-chart"},
    };
    for (const auto &entry : objects) {
        ClickButton(form, entry.Layout);
        form.GoToPage(entry.Page);
        form.PageEditor()->SetEditing(true);
        TKXGraphObjects &all = form.App().Report().Objects();
        all.ClearSelection();
        for (int i = 0; i < all.Count(); ++i)
            if (all.GetItem(i)->ObjType() == entry.Type) {
                all.SelectItem(all.GetItem(i), true);
                break;
            }
        form.Design().UpdateProps(); // as after a click that selects
        form.PageArea().PageView()->update();
        Shot(&form, QStringLiteral("edit-%1").arg(QLatin1String(entry.Name)));
        all.ClearSelection();
        form.PageEditor()->SetEditing(false);
    }
    ClickButton(form, "BtnLayout_FeatBox");
    form.GoToPage(1);
}

void SettingsPages(TMainForm &form)
{
    TKXSettingsDlg dialog(form.App().StationSettings(), KXSettingsDialog::ShiftSchemas(form.App()), &form);
    dialog.show();
    const char *const pages[] = {"general", "charts", "view", "advanced"};
    for (int page = 0; page < 4; ++page) {
        dialog.ShowPage(page);
        Shot(&dialog, QStringLiteral("settings-%1-%2").arg(page + 1).arg(QLatin1String(pages[page])));
    }
    dialog.reject();
}

void ProjectEditor(TMainForm &form)
{
    TKXProjectEditorForm editor(form.App().Settings(), &form);
    editor.Open(QDir(form.App().Settings().SeqDir).filePath(QStringLiteral("Door.seq")));
    editor.show();
    Shot(&editor, QStringLiteral("project-editor-project"));
    // A point of the first group: the grid shows its characteristics and the picture.
    editor.CharTree()->expandAll();
    QTreeWidgetItem *node = editor.CharTree()->topLevelItem(0);
    while (node && node->childCount() > 0)
        node = node->child(node->childCount() > 1 ? 1 : 0);
    if (node)
        editor.SelectNode(node);
    if (auto *pages = editor.findChild<TzelButtonGroup *>(QStringLiteral("BtnGroup")))
        pages->SetItemIndex(1);
    Shot(&editor, QStringLiteral("project-editor-characteristics"));
    editor.reject();
}

void ErrorDialog(TMainForm &form)
{
    QStringList lines;
    lines << QStringLiteral("The measurement file \"/data/line 4/Door_221128 101500.txt\" cannot be read:");
    for (int i = 1; i <= 6; ++i)
        lines << QStringLiteral("Line %1: the value of column VALUE is no number (\"4,1x\"); the row is left out.")
                     .arg(i);
    lines << QStringLiteral("Please check the gauge's export settings.");
    TZelExceptionDlg dialog(lines.join(u'\n'), QStringLiteral("Exception: EKXError\nMessage: ...\nProgram: KX Monitor"),
                            &form);
    dialog.show();
    Shot(&dialog, QStringLiteral("error-long"));
    dialog.findChild<QPushButton *>(QStringLiteral("DetailsBtn"))->click();
    Shot(&dialog, QStringLiteral("error-details"));
    dialog.reject();
}

void AboutBox(TMainForm &form)
{
    TKXAboutBox *box = ShowAboutBox(&form, form.App().VendorFileName());
    Shot(box, QStringLiteral("about"));
    box->close();
}

// Opens a modal dialog with `open`, pictures it once it shows, then cancels it.
void ModalShot(const QString &name, const std::function<void()> &open)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll, name] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            poll.stop();
            Shot(dialog, name);
            dialog->reject();
        }
    });
    poll.start(100);
    open();
}

void ServiceQuestions(TMainForm &form)
{
    ModalShot(QStringLiteral("sample-files-count"),
              [&form] { KXSampleFiles::AskRequest(&form, form.App().Settings().MeasDir); });
    ModalShot(QStringLiteral("session-log-save"), [&form] { KXSessionLogFile::SaveSessionLog(&form); });
}

} // namespace

int main(int argc, char *argv[])
{
    TKXApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: kxshots <program> <out folder>\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(g_out);
    QApplication::setApplicationName(QStringLiteral("KX Monitor"));
    InstallKXMsgDlg();
    KXDialogs::InstallColourChooser();

    KXMStyle::ApplyStyleAndPalette(app);
    TMainForm form({QStringLiteral("PROJECT=Door")}, QString::fromLocal8Bit(argv[1]));
    KXMStyle::ApplyStyleSheet(app);
    TKXDMImages images;
    form.setGeometry(0, 0, 1600, 900);
    form.show();
    Settle();

    LayoutViews(form);
    EditingViews(form);
    SettingsPages(form);
    ProjectEditor(form);
    ErrorDialog(form);
    AboutBox(form);
    ServiceQuestions(form);

    form.setGeometry(0, 0, 1366, 768);
    Settle();
    Shot(&form, QStringLiteral("main-1366x768"));
    form.PageEditor()->SetEditing(true);
    Shot(&form, QStringLiteral("edit-1366x768"));
    form.PageEditor()->SetEditing(false);

    form.setGeometry(0, 0, 1024, 768);
    Settle();
    Shot(&form, QStringLiteral("main-1024x768"));
    form.close();
    return 0;
}
