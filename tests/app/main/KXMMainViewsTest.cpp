// The main window's tree, file list, filters and page view on the example project:
// which files a click or key chooses, what a tree node loads, the filters, the
// navigation, the full modes, the views and what the page and list look like.
#include "MainFormFixture.h"
#include "support/SmallDisk.h"

#include "app/main/KXMFilesGrid.h"
#include "app/main/KXMPageView.h"
#include "app/main/KXMStatusPanels.h"
#include "app/model/KXMViewRules.h"
#include "core/measurements/KXData.h"
#include "core/common/KXSessionLog.h"
#include "core/platform/KxRecordTableModel.h"
#include "layout/render/KXReport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace kxtest;

namespace {

class MainViewsTest : public MainFormFixture
{
protected:
    // The window shown at a size that shows a good part of the file list, with the
    // project "Door" chosen.
    std::unique_ptr<TMainForm> ShownForm(const QStringList &params = {})
    {
        auto form = NewForm(params);
        form->resize(1100, 900);
        form->show();
        QApplication::processEvents();
        return form;
    }
    static TKXMFilesGrid *Grid(const TMainForm &form) { return Find<TKXMFilesGrid>(form, "FilesGrid"); }

    // The rows of the list whose file is selected.
    static std::vector<int> SelectedRows(const TMainForm &form)
    {
        std::vector<int> rows;
        const kx::KxRecordTableModel *model = Grid(form)->RecordModel();
        const kx::TKxRecordTable &table = form.App().Project().Data().DataSet().Table();
        for (int row = 0; row < model->rowCount(); ++row)
            if (table.Record(model->RecordIdAt(row)).AsInteger(TKXData::dfSelected) == 1)
                rows.push_back(row);
        return rows;
    }
    static void Click(TMainForm &form, int row, int column = 0, Qt::KeyboardModifiers modifiers = {})
    {
        TKXMFilesGrid *grid = Grid(form);
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    // A key pressed and released while `modifiers` are held down (no press or
    // release of the modifier keys themselves).
    static void Key(TMainForm &form, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(Grid(form), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(Grid(form), &release);
    }
    static QString CountLabel(const TMainForm &form) { return Find<QLabel>(form, "LFileCount")->text(); }

    // Whether the image has a pixel of `colour`.
    static bool HasColour(const QImage &image, QColor colour)
    {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x)
                if (QColor(rgb.pixel(x, y)) == colour)
                    return true;
        return false;
    }
};

} // namespace

TEST_F(MainViewsTest, ClicksAndKeysChooseFilesAsTheListRulesSay)
{
    using Rows = std::vector<int>;
    // A sequence of clicks and keys on the list of 12 files, newest first.
    struct Step
    {
        enum { click, key } Kind;
        int Row;       // click: row
        int Column;    // click: column
        Qt::Key Which; // key
        Qt::KeyboardModifiers Modifiers;
    };
    const auto click = [](int row, int column = 0, Qt::KeyboardModifiers m = {}) {
        return Step{Step::click, row, column, Qt::Key_unknown, m};
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) { return Step{Step::key, 0, 0, k, m}; };
    const struct
    {
        const char *Name;
        std::vector<Step> Steps;
        Rows Selected;
    } cases[] = {
        {"plain click", {click(2)}, {2}},
        {"Ctrl+click adds", {click(1), click(3, 0, Qt::ControlModifier)}, {1, 3}},
        {"Ctrl+click removes", {click(1), click(3, 0, Qt::ControlModifier), click(1, 1, Qt::ControlModifier)}, {3}},
        {"check box toggles only its row", {click(1), click(4, 2)}, {1, 4}},
        {"Shift+click range", {click(1), click(4, 0, Qt::ShiftModifier)}, {1, 2, 3, 4}},
        {"Shift+click upwards", {click(5), click(2, 1, Qt::ShiftModifier)}, {2, 3, 4, 5}},
        {"Down moves the choice", {click(3), key(Qt::Key_Down)}, {4}},
        {"Up moves the choice", {click(3), key(Qt::Key_Up)}, {2}},
        {"Shift+Down grows",
         {click(0), key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_Down, Qt::ShiftModifier),
          key(Qt::Key_Down, Qt::ShiftModifier)},
         {0, 1, 2, 3}},
        {"Shift+Up back shrinks",
         {click(0), key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_Down, Qt::ShiftModifier),
          key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_Up, Qt::ShiftModifier), key(Qt::Key_Up, Qt::ShiftModifier)},
         {0, 1}},
        // Letting go of Shift between two moves starts a new range where the list is.
        {"Shift let go between moves",
         {click(0), key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_Shift), key(Qt::Key_Down, Qt::ShiftModifier)},
         {1, 2}},
        {"Shift+Up from the anchor grows upwards",
         {click(5), key(Qt::Key_Up, Qt::ShiftModifier), key(Qt::Key_Up, Qt::ShiftModifier)},
         {3, 4, 5}},
        {"Ctrl+A", {click(2), key(Qt::Key_A, Qt::ControlModifier)}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    auto form = ShownForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    ASSERT_EQ(Grid(*form)->model()->rowCount(), 12);
    for (const auto &c : cases) {
        for (const Step &step : c.Steps) {
            if (step.Kind == Step::click)
                Click(*form, step.Row, step.Column, step.Modifiers);
            else
                Key(*form, step.Which, step.Modifiers);
        }
        EXPECT_EQ(SelectedRows(*form), c.Selected) << c.Name;
        EXPECT_EQ(Str(CountLabel(*form)), QString("%1/12/12").arg(c.Selected.size()).toStdString()) << c.Name;
        // Any click or key leaves the recent mode manual: no recent button down.
        EXPECT_EQ(form->App().RecentSampleCount(), -1) << c.Name;
        for (const char *name : {"Recent1Btn", "Recent2Btn", "Recent3Btn", "Recent4Btn"})
            EXPECT_FALSE(Find<QToolButton>(*form, name)->isChecked()) << c.Name;
    }
}

TEST_F(MainViewsTest, RecentButtonsSelectTheNewestAndAManualFilterChangeSelectsNothing)
{
    WriteStationSettings({"Filter Count=2"});
    auto form = ShownForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    Find<QToolButton>(*form, "Recent2Btn")->click(); // 5 newest
    EXPECT_EQ(SelectedRows(*form), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(Find<QToolButton>(*form, "Recent2Btn")->isChecked());
    EXPECT_EQ(Str(CountLabel(*form)), "5/12/12");

    Click(*form, 7);
    EXPECT_EQ(form->App().RecentSampleCount(), -1);
    // In manual mode a filter change keeps nothing chosen.
    auto *combo = Find<QComboBox>(*form, "ComboFilter1");
    combo->setEditText("");
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_TRUE(SelectedRows(*form).empty());
    EXPECT_EQ(Str(CountLabel(*form)), "0/12/12");
}

TEST_F(MainViewsTest, FilterPanelsFollowTheSettingsCount)
{
    for (int count : {0, 2, 5}) {
        WriteStationSettings({QString("Filter Count=%1").arg(count)});
        auto form = NewForm();
        for (int n = 1; n <= 5; ++n) {
            // A panel is made when first offered.
            const auto *panel = Find<QWidget>(*form, QString("PnlFilter%1").arg(n).toLatin1());
            EXPECT_EQ(panel && panel->isVisibleTo(form.get()), n <= count) << count << " filters, panel " << n;
        }
    }
}

// The names of the controls Tab reaches, in its order from the window's first control.
static QStringList TabOrder(const TMainForm &form)
{
    QStringList names;
    for (QWidget *w = form.nextInFocusChain(); w != &form; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&form) && !w->focusProxy() && w->isEnabled())
            names << w->objectName();
    return names;
}

TEST_F(MainViewsTest, ControlsMadeWhenFirstShownStandInTheKeyboardOrderWhereTheyAreLaidOut)
{
    WriteStationSettings({"Filter Count=2"});
    auto form = ShownForm({"PROJECT=Door", "DAYS=7"});
    const QStringList order = TabOrder(*form);
    const auto before = [&order](const char *first, const char *second) {
        return order.indexOf(first) >= 0 && order.indexOf(first) < order.indexOf(second);
    };
    for (const auto &[first, second] : {std::pair{"Tree", "EditFilterDays"}, {"EditFilterDays", "BtnIncDays"},
                                        {"BtnIncDays", "ComboFilter1"}, {"ComboFilter1", "ComboFilter2"},
                                        {"ComboFilter2", "Recent1Btn"}, {"Recent4Btn", "FilesGrid"}})
        EXPECT_TRUE(before(first, second)) << first << " before " << second << ": " << Str(order.join(' '));
    // Views made when first shown, the SEQ view before the scan view: each between the
    // pages before and after it, and before the bottom bar.
    for (const char *view : {"BtnSEQ", "BtnScan"}) {
        Find<QToolButton>(*form, view)->click();
        QApplication::processEvents();
    }
    QStringList chain; // every control in the window's order, shown or not
    for (QWidget *w = form->nextInFocusChain(); w != form.get(); w = w->nextInFocusChain())
        chain << w->objectName();
    EXPECT_LT(chain.indexOf("Btn_PageEdit"), chain.indexOf("ScanListBox")) << Str(chain.join(' '));
    EXPECT_LT(chain.indexOf("ScanListBox"), chain.indexOf("SEQGrid")) << Str(chain.join(' '));
    EXPECT_LT(chain.indexOf("SEQGrid"), chain.indexOf("BtnMonitor")) << Str(chain.join(' '));
}

TEST_F(MainViewsTest, ChoosingAFilterFieldKeepsTheValueAndTheLabelFollows)
{
    WriteStationSettings({"Filter Count=2"});
    auto form = ShownForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    auto *combo = Find<QComboBox>(*form, "ComboFilter1");
    combo->setEditText("Red");
    auto *popup = Find<QMenu>(*form, "PopupFilterFields");
    ASSERT_EQ(popup->actions().size(), 12); // none, trace id, ten user fields
    EXPECT_EQ(Str(popup->actions()[1]->text()), "Trace ID");
    popup->setProperty("Tag", 1);
    popup->actions()[1]->trigger();
    TKXFilter *filter = form->App().Project().Data().GetFilter(0);
    EXPECT_EQ(filter->Field(), phfTraceID);
    EXPECT_EQ(Str(Find<QLabel>(*form, "LFilterField1")->text()), "Trace ID");
    EXPECT_EQ(Str(combo->currentText()), "Red");
}

TEST_F(MainViewsTest, TreeNodesLoadAProjectAFolderOfProjectsOrNothing)
{
    // One project file.
    {
        auto form = ShownForm();
        ASSERT_TRUE(form->Browser().SelectTreePath("Door.seq"));
        EXPECT_EQ(form->App().Project().LoadOrder(), loTopDown);
        EXPECT_EQ(Str(form->App().Report().KXMFileName()), Str(SeqDir() + "/Door.kxm"));
        EXPECT_TRUE(Find<QToolButton>(*form, "Btn_PageEdit")->isEnabled());
        EXPECT_EQ(form->App().Project().Data().LoadedCount(), 12);
        // The project has its format: no format warning.
        EXPECT_FALSE(form->Status().Warnings().contains("FMS/FMT"));
    }
    // A folder of projects without the shared format file: nothing shown, page 1,
    // an empty list.
    {
        auto form = ShownForm();
        auto *tree = Find<QTreeWidget>(*form, "Tree");
        ASSERT_TRUE(form->Browser().SelectTreePath("Door.seq"));
        form->Browser().SelectTreeItem(tree->topLevelItem(0));
        EXPECT_TRUE(form->App().Project().SEQName().isEmpty());
        EXPECT_EQ(form->App().Project().Data().LoadedCount(), 0);
        EXPECT_EQ(Grid(*form)->model()->rowCount(), 0);
        EXPECT_EQ(Str(CountLabel(*form)), "");
        EXPECT_FALSE(Find<QToolButton>(*form, "Btn_PageEdit")->isEnabled());
        // Page 1 also without a project; its field says so and takes no input.
        EXPECT_EQ(form->CurrentPage(), 1);
        EXPECT_EQ(Str(Find<QLineEdit>(*form, "EditPageNo")->text()), "1");
        EXPECT_FALSE(Find<QLineEdit>(*form, "EditPageNo")->isEnabled());
        EXPECT_TRUE(Find<QLabel>(*form, "StatusPanel1")->text().isEmpty());
    }
    // The same folder with the shared format file: its projects' files together.
    {
        WriteStationSettings({"FMS File=" + SeqDir() + "/Door.fmt"});
        auto form = ShownForm();
        auto *tree = Find<QTreeWidget>(*form, "Tree");
        form->Browser().SelectTreeItem(tree->topLevelItem(0));
        EXPECT_EQ(form->App().Project().LoadOrder(), loBottomUp);
        EXPECT_EQ(Str(form->App().Project().SubSEQNames()), "Door");
        EXPECT_EQ(form->App().Project().Data().LoadedCount(), 12);
        EXPECT_GT(form->App().Project().Data().SelectedCount(), 0);
        // The measurement's own project is loaded for its page.
        EXPECT_EQ(Str(form->App().Project().SEQName()), "Door");
        EXPECT_EQ(Str(form->App().Report().KXMFileName()), Str(SeqDir() + "/Door.kxm"));
    }
}

TEST_F(MainViewsTest, AProjectWithoutFormatGetsTheWarningAndTheTriangle)
{
    QFile::remove(SeqDir() + "/Door.fmt");
    auto form = ShownForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    messages.Clear();
    EXPECT_EQ(Str(form->Status().Warnings()), "FMS/FMT: No format file loaded");
    auto *triangle = Find<QWidget>(*form, "StatusPanel0");
    EXPECT_EQ(Str(triangle->toolTip()), "FMS/FMT: No format file loaded");
    EXPECT_TRUE(HasColour(triangle->grab().toImage(), QColor(0xff, 0xff, 0x00)));
    // Another warning beside it; removing the format warning keeps the other one.
    form->Status().SetWarnings(form->Status().Warnings() + ", File not found");
    form->Status().RemoveWarning("FMS/FMT");
    EXPECT_EQ(Str(form->Status().Warnings()), "File not found");
    form->Status().RemoveWarning("File not found");
    EXPECT_TRUE(form->Status().Warnings().isEmpty());
    EXPECT_FALSE(HasColour(triangle->grab().toImage(), QColor(0xff, 0xff, 0x00)));
}

// The project folder on a full disk: the pages show, the layout file keeps every
// byte, and the status bar and the session log say why nothing was stored.
TEST_F(MainViewsTest, ALayoutFileOnAFullDiskKeepsItsBytesAndTheStatusBarWarns)
{
    SmallDisk disk(env.dir().file("full"), 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no permission to mount a small file system";
    for (const QString &name : QDir(SeqDir()).entryList(QDir::Files))
        QFile::copy(SeqDir() + "/" + name, env.dir().file("full/" + name));
    const QString station = readBytes(StationFile());
    env.dir().write("pd/Config/" + QSysInfo::machineHostName() + ".ini",
                    QString(station).replace(SeqDir(), env.dir().file("full")).toUtf8());
    // A feature object's key is missing: showing its page wants to store its place.
    const QString layout = env.dir().file("full/Door.kxm");
    QByteArray before;
    for (const QByteArray &line : readBytes(layout).split('\n'))
        if (!line.isEmpty() && !line.startsWith("Door|Front Door|D03="))
            before += line + '\n';
    env.dir().write("full/Door.kxm", before);
    disk.Fill();
    auto form = ShownForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door.seq"));
    form->GoToPage(2);
    form->GoToPage(3);
    EXPECT_EQ(readBytes(layout), before);
    EXPECT_TRUE(form->Status().Warnings().contains(layout + ": No space left on device"))
        << Str(form->Status().Warnings());
    EXPECT_TRUE(KXConst::DebugLog().contains(layout + ": No space left on device"))
        << Str(KXConst::DebugLog().left(3000));
}

TEST_F(MainViewsTest, NavigationClampsAndFullScreenKeysWrapWhileButtonsDoNot)
{
    auto form = ShownForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    const int count = form->App().Project().GroupCount();
    ASSERT_GE(count, 2);
    auto *edit = Find<QLineEdit>(*form, "EditPageNo");
    form->GoToPage(0);
    EXPECT_EQ(form->CurrentPage(), 1);
    form->GoToPage(99);
    EXPECT_EQ(form->CurrentPage(), count);
    // The buttons stop at the ends; the field shows the page's number, nothing else.
    const auto click = [&form](const char *button) { Find<QToolButton>(*form, button)->click(); };
    const std::pair<const char *, int> steps[] = {
        {"BtnNext", count}, {"BtnFirst", 1},    {"BtnPrior", 1},
        {"BtnNext", 2},     {"BtnLast", count}, {"BtnPrior", count - 1},
    };
    for (const auto &[button, page] : steps) {
        click(button);
        EXPECT_EQ(form->CurrentPage(), page) << button;
        EXPECT_EQ(Str(edit->text()), std::to_string(page)) << button;
    }
    // The page number typed; a text that is no number shows the page again.
    edit->setText("2");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(form->CurrentPage(), 2);
    edit->setText("x");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(form->CurrentPage(), 2);
    EXPECT_EQ(Str(edit->text()), "2");

    // Keys of the page view.
    QWidget *view = form->PageArea().PageView();
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(form->CurrentPage(), count);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(form->CurrentPage(), count); // no wrap in the window
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(form->CurrentPage(), 1);

    // In full screen the arrows wrap; Escape returns; the host is reused.
    form->Navigation().SetScreenMode(smFullScreen);
    QWidget *host = form->Navigation().FullScreenHost();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(host->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form->PageArea().PageView()->window(), host);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(form->CurrentPage(), count);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(form->CurrentPage(), 1);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(form->Navigation().ScreenMode(), smNormal);
    EXPECT_EQ(form->PageArea().PageView()->window(), form.get());
    EXPECT_FALSE(host->isVisible());
    form->Navigation().SetScreenMode(smFullWindow);
    EXPECT_EQ(form->Navigation().FullScreenHost(), host);
    EXPECT_EQ(form->findChildren<QWidget *>("FullScreenHost").size(), 1);
    // A click on the page returns too.
    QTest::mouseClick(view, Qt::LeftButton);
    EXPECT_EQ(form->Navigation().ScreenMode(), smNormal);
}

TEST_F(MainViewsTest, PixelsOfThePageTheWarningAndTheChosenFiles)
{
    auto form = ShownForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    auto *view = static_cast<TKXMPageView *>(form->PageArea().PageView());
    const TRect page = view->PageViewport();
    ASSERT_FALSE(page.IsEmpty());
    const QImage plain = view->grab().toImage();
    // The sheet is white at its top left corner, inside its edge.
    EXPECT_EQ(QColor(plain.pixel(page.Left + 2, page.Top + 2)), QColor(Qt::white));
    EXPECT_FALSE(HasColour(plain, QColor(0xaf, 0x15, 0x1b)));

    form->App().Report().SetWarning("Check gauge 2");
    form->RepaintMonitor();
    EXPECT_TRUE(HasColour(view->grab().toImage(), QColor(0xaf, 0x15, 0x1b)));

    // The chosen files are drawn in the selection colour (#5B7D9D darkened for white
    // text to read), the others dark.
    Click(*form, 1);
    const QImage list = Grid(*form)->viewport()->grab().toImage();
    const QRect chosen = Grid(*form)->visualRect(Grid(*form)->model()->index(1, 1));
    const QRect other = Grid(*form)->visualRect(Grid(*form)->model()->index(2, 1));
    EXPECT_EQ(QColor(list.pixel(chosen.right() - 1, chosen.bottom() - 1)), QColor(0x55, 0x75, 0x94));
    EXPECT_EQ(QColor(list.pixel(other.right() - 1, other.bottom() - 1)), QColor(0x3b, 0x3b, 0x3b));
}

TEST_F(MainViewsTest, DashboardNamesThatAreNoFileNamesAreRefused)
{
    auto form = ShownForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    Find<QToolButton>(*form, "BtnDashboard")->click();
    EXPECT_TRUE(Find<QWidget>(*form, "PnlDashboardTools")->isVisibleTo(form.get()));
    EXPECT_FALSE(Find<QWidget>(*form, "PnlMonitorTools")->isVisibleTo(form.get()));
    auto *tabs = Find<QTabBar>(*form, "TabCtrlDashboards");
    const QString kxm = form->App().Report().KXMFileName();

    dialogs.Queue(KXDialogs::TKXDialogAnswer::Input("../evil"));
    Find<QToolButton>(*form, "BtnNewDashboard")->click();
    EXPECT_EQ(tabs->count(), 0);
    ASSERT_EQ(messages.Messages().size(), 1);

    dialogs.Queue(KXDialogs::TKXDialogAnswer::Input("Line 1"));
    Find<QToolButton>(*form, "BtnNewDashboard")->click();
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(Str(tabs->tabText(0)), "Line 1");
    // Added, not chosen: the layout file is the project's until a tab is chosen.
    EXPECT_EQ(form->App().Report().KXMFileName(), kxm);
    // The first tab is the current one from the start: a click opens it.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(Str(form->App().Report().KXMFileName()), Str(SeqDir() + "/Line 1.kxm"));
    form->App().Report().SetKXMFileName(kxm);
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Input("Line 2"));
    Find<QToolButton>(*form, "BtnNewDashboard")->click();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(form->App().Report().KXMFileName(), kxm);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(Str(form->App().Report().KXMFileName()), Str(SeqDir() + "/Line 2.kxm"));
}

TEST_F(MainViewsTest, SEQViewSplitsHeaderLinesAndTable)
{
    auto form = ShownForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    Find<QToolButton>(*form, "BtnSEQ")->click();
    EXPECT_EQ(Find<QStackedWidget>(*form, "PageCtrl")->currentIndex(), 2);
    const QStringList seq = form->App().Project().SEQ();
    int dollar = 0;
    for (const QString &line : seq)
        dollar += line.startsWith('$') ? 1 : 0;
    auto *memo = Find<QPlainTextEdit>(*form, "SEQHeaderMemo");
    auto *grid = Find<QTableWidget>(*form, "SEQGrid");
    EXPECT_EQ(memo->blockCount(), dollar);
    EXPECT_TRUE(memo->toPlainText().contains("\t\t"));
    EXPECT_EQ(grid->rowCount(), seq.size() - dollar);
    EXPECT_GE(grid->columnCount(), 5);
    // A tree change refills it while it shows.
    form->Browser().SelectTreeItem(Find<QTreeWidget>(*form, "Tree")->topLevelItem(0));
    EXPECT_EQ(memo->toPlainText(), "");
}

TEST_F(MainViewsTest, TheTXTViewShowsTheFirstChosenFileOrNothing)
{
    auto form = ShownForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    Click(*form, 0);
    Find<QToolButton>(*form, "BtnMeasFile")->click();
    auto *memo = Find<QPlainTextEdit>(*form, "MemoMeasFile");
    EXPECT_FALSE(memo->toPlainText().isEmpty());
    Click(*form, 0, 2); // unchosen: nothing to show
    Find<QToolButton>(*form, "BtnMeasFile")->click();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST_F(MainViewsTest, TreeDeleteRemovesOnlyADeletedProjectFile)
{
    env.dir().write("seq/Old.mseq", "$PROJECTNAME Old\r\n");
    env.dir().write("seq/Upper.MSEQ", "$PROJECTNAME Upper\r\n");
    auto form = ShownForm();
    auto *tree = Find<QTreeWidget>(*form, "Tree");
    auto *remove = Find<QAction>(*form, "MITreeDelete");
    auto *popup = Find<QMenu>(*form, "PopupTree");

    // The menu over a node, as the right button opens it; a command chosen runs after
    // it has gone.
    const auto menuOver = [&](const char *node) {
        emit tree->customContextMenuRequested(tree->visualItemRect(form->Browser().FindTreeItem(node)).center());
        popup->hide();
    };

    // A ".seq" file offers no delete and keeps its file.
    ASSERT_TRUE(form->Browser().SelectTreePath("Door.seq"));
    menuOver("Door.seq");
    EXPECT_FALSE(remove->isVisible());
    remove->trigger();
    EXPECT_TRUE(QFile::exists(SeqDir() + "/Door.seq"));

    // Upper-case ".MSEQ" is a project file like the others; deleting it from its menu
    // leaves the project shown as it is.
    menuOver("Upper.MSEQ");
    EXPECT_TRUE(remove->isVisible());
    remove->trigger();
    EXPECT_FALSE(QFile::exists(SeqDir() + "/Upper.MSEQ"));
    EXPECT_EQ(form->Browser().FindTreeItem("Upper.MSEQ"), nullptr);
    EXPECT_EQ(Str(form->App().Project().SEQName()), "Door");

    // A file that cannot be deleted keeps its node, with a message.
    ASSERT_TRUE(form->Browser().SelectTreePath("Old.mseq"));
    menuOver("Old.mseq");
    QFile::setPermissions(SeqDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    messages.Clear();
    remove->trigger();
    QFile::setPermissions(SeqDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (QFile::exists(SeqDir() + "/Old.mseq")) { // root may delete anyway
        EXPECT_NE(form->Browser().FindTreeItem("Old.mseq"), nullptr);
        ASSERT_EQ(messages.Messages().size(), 1);
        EXPECT_TRUE(messages.Messages()[0].Msg.contains("Old.mseq"));
    }
}

TEST_F(MainViewsTest, TheTreeMenuWorksOnTheNodeUnderTheMouseAndLeavesTheProjectShown)
{
    auto form = ShownForm();
    auto *tree = Find<QTreeWidget>(*form, "Tree");
    auto *popup = Find<QMenu>(*form, "PopupTree");
    ASSERT_TRUE(form->Browser().SelectTreePath("Door.seq"));
    form->GoToPage(2);
    QTreeWidgetItem *shown = tree->currentItem();
    const auto stillShown = [&](const char *after) {
        EXPECT_EQ(tree->currentItem(), shown) << after;
        EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem *>{shown}) << after;
        EXPECT_EQ(Str(form->App().Project().SEQName()), "Door") << after;
        EXPECT_EQ(form->CurrentPage(), 2) << after;
        EXPECT_TRUE(static_cast<TKXMPageView *>(form->PageArea().PageView())->PageVisible()) << after;
    };

    // The right button on the root folder: its menu, with "New Project..." for that
    // folder; the project stays shown while the menu is open and after the editor.
    const QPoint root = tree->visualItemRect(tree->topLevelItem(0)).center();
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, root);
    emit tree->customContextMenuRequested(root);
    EXPECT_TRUE(popup->isVisible());
    stillShown("the menu opened over the root");
    popup->hide();
    QString editedFolder;
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Acting([&editedFolder](QDialog &editor) {
        editedFolder = editor.findChild<QLineEdit *>("EditSEQDir")->text();
        return int(QDialog::Rejected);
    }));
    Find<QAction>(*form, "MITreeNewProject")->trigger();
    EXPECT_EQ(Str(editedFolder), Str(SeqDir()));
    stillShown("New Project... on the root");

    // A click on empty space below the nodes chooses nothing and unchooses nothing.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(20, tree->viewport()->height() - 4));
    stillShown("a click on empty space");
    // A command that needs the project finds it: the service's sample files ask.
    form->Service().ToggleServiceMode();
    dialogs.Clear();
    Find<QAction>(*form, "MIExtraSampleData")->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 1);
    EXPECT_EQ(dialogs.Requests()[0].Kind, KXDialogs::TKXDialogKind::InputText);
}

TEST_F(MainViewsTest, PageMappingNeedsAViewportAndAPage)
{
    auto form = NewForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    const TKXReport &report = form->App().Report();
    const TKXMPageMapping mapping = TKXMPageView::ComputePageMapping(report, 96, {0, 0, 1920, 1080});
    ASSERT_TRUE(mapping.Valid);
    EXPECT_EQ(mapping.PageRect, report.PageRect());
    EXPECT_GT(mapping.PageZoom, 0);
    // The page fits the area's height and lies in its middle.
    EXPECT_LE(mapping.Viewport.Width(), 1920 + 2);
    EXPECT_NEAR((mapping.Viewport.Left + mapping.Viewport.Right) / 2, 960, 2);
    EXPECT_EQ(TKXMPageView::LayoutUnitsPerInch(), 300);
    // A collapsed view or a zero resolution maps nothing (no division by zero).
    EXPECT_FALSE(TKXMPageView::ComputePageMapping(report, 96, {0, 0, 0, 0}).Valid);
    EXPECT_FALSE(TKXMPageView::ComputePageMapping(report, 96, {10, 10, 10, 500}).Valid);
    EXPECT_FALSE(TKXMPageView::ComputePageMapping(report, 0, {0, 0, 800, 600}).Valid);
}

TEST_F(MainViewsTest, TheScanViewListsTheCurrentFilesProfilesAndDrawsTheOneChosen)
{
    auto form = ShownForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    Click(*form, 0);
    const QString measurement = form->App().Project().Data().DataSet().AsString(TKXData::dfFileName);
    const QString base = measurement.left(measurement.lastIndexOf('.'));
    env.dir().write("scans/" + base + "_0001.sgs",
                    "$VERSION 1\r\nPROFILE\r\n-10.0 0.0 12\r\n0.0 -2.5 12\r\n10.0 0.0 12\r\nPOINT 0.0 -2.5 1 9\r\n");
    env.dir().write("scans/Other_0001.sgs", "$VERSION 1\r\n");
    // A script reaches the list before the view is first shown: disabled until it shows.
    form->MakeAllControls();
    auto *list = Find<QListWidget>(*form, "ScanListBox");
    EXPECT_FALSE(list->isEnabled());
    Find<QToolButton>(*form, "BtnScan")->click();
    EXPECT_EQ(Find<QStackedWidget>(*form, "PageCtrl")->currentIndex(), 1);
    EXPECT_TRUE(list->isEnabled());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(Str(list->item(0)->text()), Str(base + "_0001.sgs"));
    EXPECT_FALSE(Find<QLabel>(*form, "LScanMeasurement")->text().isEmpty());

    QWidget *scan = Find<QWidget>(*form, "PaintBoxScan");
    const QImage before = scan->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE([&] {
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                if (before.pixel(x, y) != qRgb(255, 255, 255))
                    return false;
        return true;
    }()) << "plain white without a chosen file";
    emit list->itemClicked(list->item(0));
    const QImage after = scan->grab().toImage().convertToFormat(QImage::Format_RGB32);
    bool drawn = false;
    for (int y = 0; y < after.height() && !drawn; ++y)
        for (int x = 0; x < after.width() && !drawn; ++x)
            drawn = after.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(drawn);
    EXPECT_FALSE(Find<QPlainTextEdit>(*form, "MemoScan")->toPlainText().isEmpty());
}

TEST_F(MainViewsTest, TheTrendChartButtonAndTheFeatureListChooseTheTrendLayouts)
{
    auto form = ShownForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    auto *features = Find<QComboBox>(*form, "ComboFeatures");
    EXPECT_FALSE(features->isVisibleTo(form.get()));
    ASSERT_GE(features->count(), 2); // an empty line, then the project's feature types
    EXPECT_TRUE(features->itemText(0).isEmpty());
    Find<QToolButton>(*form, "BtnLayout_LineChart")->click();
    EXPECT_EQ(form->App().Report().Layout(), otTrendChartGroup);
    EXPECT_TRUE(features->isVisibleTo(form.get()));
    features->setCurrentIndex(1);
    emit features->activated(1);
    EXPECT_EQ(form->App().Report().Layout(), otLineChart);
    EXPECT_EQ(form->App().Report().Feature(), features->itemText(1));
    EXPECT_TRUE(Find<QToolButton>(*form, "BtnLayout_LineChart")->isChecked());
    Find<QToolButton>(*form, "BtnLayout_StatsTable")->click();
    EXPECT_EQ(form->App().Report().Layout(), otStatsTable);
    EXPECT_FALSE(features->isVisibleTo(form.get()));
}

TEST_F(MainViewsTest, SavingInTheProjectEditorKeepsTheProjectShown)
{
    auto form = ShownForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    form->GoToPage(2);
    const QString shown = form->Browser().SelectedTreePath();
    const int files = form->App().Project().Data().TotalCount();
    ASSERT_GT(files, 0);
    // The editor closes as after a save.
    dialogs.Queue(KXDialogs::TKXDialogAnswer::Button(KXMsg::mrOk));
    Find<QAction>(*form, "MITreeNewProject")->trigger();
    ASSERT_EQ(dialogs.Pending(), 0) << "the editor ran";
    EXPECT_EQ(Str(form->Browser().SelectedTreePath()), Str(shown));
    EXPECT_EQ(Str(form->App().Project().SEQName()), "Door");
    EXPECT_EQ(form->App().Project().Data().TotalCount(), files);
    EXPECT_GT(form->CurrentPage(), 0);
    EXPECT_TRUE(static_cast<TKXMPageView *>(form->PageArea().PageView())->PageVisible());
}

TEST_F(MainViewsTest, TheDaysLabelSaysWhatTheDateWindowCounts)
{
    const struct
    {
        const char *Mode;
        const char *Label;
    } cases[] = {{"2", "Days"}, {"4", "Shifts"}};
    for (const auto &c : cases) {
        WriteStationSettings({QStringLiteral("Filter DateTime=") + c.Mode});
        auto form = NewForm();
        auto *label = Find<QLabel>(*form, "LDays");
        EXPECT_EQ(Str(label->text()), c.Label) << "after the start, mode " << c.Mode;
        dialogs.Queue(KXDialogs::TKXDialogAnswer::Button(KXMsg::mrOk));
        form->FileSettings1Execute();
        EXPECT_EQ(Str(label->text()), c.Label) << "after the settings dialog, mode " << c.Mode;
    }
}

TEST_F(MainViewsTest, AFilterComboOpenedByKeyboardOrMouseListsTheValuesInTheIndex)
{
    WriteStationSettings({"Filter Count=2"});
    auto form = ShownForm();
    ASSERT_TRUE(form->Browser().SelectTreePath("Door"));
    auto *combo = Find<QComboBox>(*form, "ComboFilter1"); // the trace id
    const auto opened = [&](const std::function<void()> &open) {
        combo->clear();
        open();
        const int count = combo->count();
        combo->hidePopup();
        return count;
    };
    EXPECT_GT(opened([&] { QTest::keyClick(combo->lineEdit(), Qt::Key_F4); }), 1) << "F4";
    EXPECT_GT(opened([&] { QTest::keyClick(combo->lineEdit(), Qt::Key_Down, Qt::AltModifier); }), 1) << "Alt+Down";
    EXPECT_GT(opened([&] {
                  QStyleOptionComboBox option;
                  option.initFrom(combo);
                  option.editable = true;
                  const QRect arrow =
                      combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
                  QTest::mouseClick(combo, Qt::LeftButton, {}, arrow.center());
              }),
              1)
        << "a click on the arrow";
}

TEST_F(MainViewsTest, TheNameColumnFitsTheNamesOfAProjectWhoseNameIsNoPrefix)
{
    // A project file of the project editor, named other than its measurements.
    env.dir().write("seq/Front doors of line 1.mseq",
                    "$FORMAT Door.fmt\r\n$PROJECTNAME Front doors of line 1\r\n$SEQFILES Door\r\n"
                    "SEQNAME\tPROJECT\tGROUPNAME\tPOINTNAME\tLABEL\tFEATURE\tMIN_VALUE\tNOM_VALUE\tMAX_VALUE\t"
                    "RMIN_VALUE\tRMAX_VALUE\tBMP_IMAGE\tBMP_COL\tBMP_ROW\tBMLABELX\tBMLABELY\tSHORTDESC\tID\tGAGE\t\r\n"
                    "Door\tFront doors of line 1\tFront Door\tD01\tD01_Gap\tGap\t3.3\t4\t4.7\t0\t15\t\t-1\t-1\t0\t0"
                    "\t\t1\tG1\t\r\n");
    auto form = ShownForm(); // the tree panel at its usual width
    const struct
    {
        const char *Node;
        const char *Shown; // what a row shows of "Door_<date> <time>"
    } cases[] = {{"Door.seq", "date and time"}, {"Front doors of line 1.mseq", "the whole name"}};
    for (const auto &c : cases) {
        ASSERT_TRUE(form->Browser().SelectTreePath(c.Node)) << c.Node;
        QApplication::processEvents();
        TKXData &data = form->App().Project().Data();
        ASSERT_GT(data.TotalCount(), 0) << c.Node;
        data.DataSet().First();
        const QString shown = KXMViewRules::MeasurementDisplayName(data.DataSet().AsString(TKXData::dfFileName),
                                                                   form->App().Project().SEQName());
        EXPECT_EQ(shown.startsWith("Door"), QString(c.Shown) == "the whole name") << c.Node;
        const QFontMetrics metrics(TKXMFilesGridDelegate::NameFont(Grid(*form)->font()));
        EXPECT_GE(Grid(*form)->columnWidth(0), metrics.horizontalAdvance(shown) + 3)
            << c.Node << ": " << Str(shown) << " fits";
    }
}
