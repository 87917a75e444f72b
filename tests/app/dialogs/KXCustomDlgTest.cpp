/*
 * Checks the program's dialogs as the user meets them: the base dialog's panel, buttons,
 * translated captions and keys, the list choice, the distributor list with its file, the About
 * box, and the pure geometry helpers that place windows. Most tests open a dialog modally and act
 * on it from a callback that WhenModalShown runs once the dialog appears, or answer it through a
 * queued dialog service installed by a TKXDialogServiceScope. The Dialogs fixture returns the
 * language to English before and after each test, so a test that switches to German leaves later
 * tests unaffected. TempDir gives each file test its own folder.
 */
#include "app/dialogs/KXAbout.h"
#include "app/ProgramLook.h"
#include "app/dialogs/KXCustomDlg.h"
#include "app/dialogs/KXDialogParts.h"
#include "app/dialogs/KXDialogService.h"
#include "app/dialogs/KXExceptionDlg.h"
#include "app/dialogs/KXListDlg.h"
#include "app/dialogs/KXVendors.h"
#include "app/dialogs/ModalRun.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"
#include "support/CaptionFit.h"
#include "support/TempDir.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace KXDialogs;

namespace {

class Dialogs : public testing::Test
{
protected:
    // Several tests switch to German; resetting here and in TearDown keeps captions English for
    // whatever test runs next.
    void SetUp() override { ZelLang::SetCurrentLanguage(ZelLang::LangEnglish); }
    void TearDown() override { ZelLang::SetCurrentLanguage(ZelLang::LangEnglish); }
};

// The real list choice, acted on while it is open.
bool RunList(const QStringList &items, int &index, const std::function<void(TKXListDialog &)> &whenShown)
{
    // Declared before the modal call so the timer lives until ListChoice has returned;
    // WhenModalShown is handed it together with the callback.
    QTimer watchdog;
    kxtest::WhenModalShown<TKXListDialog>(whenShown, watchdog);
    return RealDialogService().ListChoice(nullptr, "Select Profile", items, index);
}

} // namespace

TEST_F(Dialogs, BaseDialogPanelButtonsAndTranslatedCaptions)
{
    ZelLang::SetCurrentLanguage(ZelLang::LangGerman);
    TKXCustomDlg dialog;
    // Without the program look, the fresh dialog is 400 by 400 with a 45-pixel panel.
    EXPECT_EQ(dialog.size(), QSize(400, 400));
    EXPECT_EQ(dialog.Panel()->objectName(), "Panel");
    EXPECT_EQ(dialog.Panel()->height(), 45);
    EXPECT_EQ(dialog.OKBtn()->objectName(), "OKBtn");
    EXPECT_EQ(dialog.OKBtn()->text(), "OK");
    EXPECT_EQ(dialog.CancelBtn()->text(), "Abbrechen");
    // The look is put in place before show, because layouts only size their buttons once the
    // dialog is shown; the sizes below depend on both.
    const kxtest::ProgramLookScope look;
    dialog.show();
    EXPECT_EQ(dialog.OKBtn()->size(), QSize(75, 35));
    EXPECT_EQ(dialog.CancelBtn()->height(), 35);
    // Cancel is only held to a minimum width, since the German caption may need more room than OK.
    EXPECT_GE(dialog.CancelBtn()->width(), 80);
    EXPECT_LT(dialog.OKBtn()->x(), dialog.CancelBtn()->x());
    // Cancel sitting right of the middle means both buttons are placed at the right of the panel.
    EXPECT_GT(dialog.CancelBtn()->x(), dialog.width() / 2);
    EXPECT_EQ(kxtest::CaptionFaults(&dialog), "") << "in German";
}

TEST(DialogGeometry, WindowsAreKeptOnTheScreenAndCentredOverTheirOwner)
{
    using KXDialogParts::CentredOver;
    using KXDialogParts::ClampToScreen;
    // Each shown rect keeps its size where it fits and is moved just far enough inside, e.g.
    // 1800+400 passes 1920, so x becomes 1920-400 = 1520, and y becomes 1080-300 = 780.
    const QRect screen(0, 0, 1920, 1080);
    const struct
    {
        QRect Stored, Shown;
    } clamps[] = {
        {{-30000, 10, 900, 700}, {0, 10, 900, 700}},     // far off at the left
        {{1800, 1000, 400, 300}, {1520, 780, 400, 300}}, // over the right and bottom edges
        {{0, 0, 3000, 2000}, {0, 0, 1920, 1080}},        // larger than the screen
        {{100, 100, 400, 300}, {100, 100, 400, 300}},    // on the screen already
    };
    for (const auto &c : clamps)
        EXPECT_EQ(ClampToScreen(c.Stored, screen), c.Shown) << c.Stored.x() << "," << c.Stored.y();
    // The clamp uses the given screen's own origin, so x stays 100 past that screen's left edge at
    // 1920, giving 1920+100.
    EXPECT_EQ(ClampToScreen({100, 100, 400, 300}, {1920, 0, 1280, 1024}), QRect(1920, 100, 400, 300))
        << "a second screen right of the first";
    // An empty screen rect leaves the window where it was stored, even partly off at negative
    // coordinates.
    EXPECT_EQ(ClampToScreen({-5, -5, 10, 10}, QRect()), QRect(-5, -5, 10, 10)) << "no screen: as it was";

    // Centred: x = 100+(1000-400)/2 = 400, y = 100+(800-300)/2 = 350.
    EXPECT_EQ(CentredOver({400, 300}, {100, 100, 1000, 800}, screen), QRect(400, 350, 400, 300));
    // Centring gives 1700+(200-400)/2 = 1600 and 900+(100-300)/2 = 800, which the clamp then pulls
    // back to 1520 and 780.
    EXPECT_EQ(CentredOver({400, 300}, {1700, 900, 200, 100}, screen), QRect(1520, 780, 400, 300))
        << "an owner at the corner: kept on the screen";
    // With no owner the screen is centred on: (1920-400)/2 = 760 and (1080-300)/2 = 390.
    EXPECT_EQ(CentredOver({400, 300}, QRect(), screen), QRect(760, 390, 400, 300)) << "no owner: the screen";
}

TEST_F(Dialogs, BaseDialogKeysFromAnyControl)
{
    struct Case
    {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Result;
    };
    // Return and Enter accept, Escape rejects, and so does Control+Pause, whichever control has
    // the focus.
    for (const Case &c : {Case{Qt::Key_Return, Qt::NoModifier, QDialog::Accepted},
                          Case{Qt::Key_Enter, Qt::NoModifier, QDialog::Accepted},
                          Case{Qt::Key_Escape, Qt::NoModifier, QDialog::Rejected},
                          Case{Qt::Key_Pause, Qt::ControlModifier, QDialog::Rejected}}) {
        // A fresh timer each round, since every round opens its own modal dialog.
        QTimer watchdog;
        kxtest::WhenModalShown<TKXListDialog>(
            [&c](TKXListDialog &d) {
                // The key goes to the focused control, the dialog previews it.
                d.CancelBtn()->setFocus();
                QTest::keyClick(d.CancelBtn(), c.Key, c.Modifiers);
            },
            watchdog);
        TKXListDialog dialog;
        dialog.SetItems({"a", "b"}, 0);
        // The key is streamed on failure so the failing case can be told apart.
        EXPECT_EQ(dialog.exec(), c.Result) << int(c.Key);
    }
}

// An open drop-down list, a date picker's calendar and a cell being edited answer
// Enter and Escape themselves; the dialog answers them once they are closed again.
TEST_F(Dialogs, BaseDialogKeysInsideAnOpenListStayWithTheList)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(int(key));
        // Return and Enter are expected to pick the highlighted entry; Escape to leave the old
        // value.
        const bool choose = key != Qt::Key_Escape;
        TKXCustomDlg dialog;
        auto *combo = new QComboBox(&dialog);
        combo->addItems({"English", "Deutsch"});
        auto *date = new QDateEdit(QDate(2026, 12, 13), &dialog);
        date->setCalendarPopup(true);
        auto *table = new QTableWidget(1, 1, &dialog);
        table->setItem(0, 0, new QTableWidgetItem("old"));
        for (QWidget *control : std::initializer_list<QWidget *>{combo, date, table})
            dialog.ContentLayout()->addWidget(control);
        int finished = -1;
        // Records the dialog's result without a modal loop; it stays -1 as long as no key has
        // closed the dialog.
        QObject::connect(&dialog, &QDialog::finished, [&finished](int result) { finished = result; });
        dialog.show();

        combo->showPopup();
        ASSERT_TRUE(combo->view()->isVisible());
        // Down moves the highlight to the second entry, so a choosing key should give index 1 and
        // Escape index 0.
        QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), key);
        EXPECT_FALSE(combo->view()->isVisible()) << "the list closes";
        EXPECT_EQ(combo->currentIndex(), choose ? 1 : 0);
        EXPECT_TRUE(dialog.isVisible()) << "a key in the list";

        // Clicking four pixels in from the right edge, halfway down, hits the drop-down arrow and
        // opens the calendar.
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 4, date->height() / 2)); // its arrow
        QWidget *calendar = date->calendarWidget();
        ASSERT_TRUE(calendar && calendar->isVisible());
        // Keys go to the calendar's focused child when there is one, else to the calendar itself.
        QWidget *calendarKeys = calendar->focusWidget() ? calendar->focusWidget() : calendar;
        // Right moves one day on; with a choosing key that day becomes the date.
        QTest::keyClick(calendarKeys, Qt::Key_Right);
        QTest::keyClick(calendarKeys, key);
        EXPECT_FALSE(calendar->isVisible()) << "the calendar closes";
        if (choose) { // (the calendar hands each day it moves to over at once, Escape or not)
            EXPECT_EQ(date->date(), QDate(2026, 12, 14));
        }
        EXPECT_TRUE(dialog.isVisible()) << "a key in the calendar";

        table->setFocus();
        table->setCurrentCell(0, 0);
        // Opens the cell's line editor, which the table makes as a child of its viewport; that is
        // where findChild looks.
        table->editItem(table->item(0, 0));
        auto *editor = table->viewport()->findChild<QLineEdit *>();
        ASSERT_TRUE(editor);
        editor->setText("new");
        QTest::keyClick(editor, key);
        QCoreApplication::processEvents(); // the table takes an edit once its editor has closed
        EXPECT_EQ(table->item(0, 0)->text(), choose ? "new" : "old");
        EXPECT_TRUE(dialog.isVisible()) << "a key in the cell editor";
        // None of the three closings above may have reached the dialog.
        EXPECT_EQ(finished, -1);

        // With every popup and editor closed, the same key sent to the combo passes up to the
        // dialog and ends it.
        QTest::keyClick(combo, key);
        EXPECT_EQ(finished, choose ? QDialog::Accepted : QDialog::Rejected) << "with nothing open";
    }
}

TEST_F(Dialogs, ListChoiceSelectsPicksAndKeepsTheIndexOnCancel)
{
    const QStringList items{"Line 1", "Line 2", "Line 3"};
    int index = 1;
    EXPECT_TRUE(RunList(items, index, [](TKXListDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Select Profile");
        EXPECT_EQ(d.ListBox()->objectName(), "ListBox");
        EXPECT_EQ(d.ListBox()->count(), 3);
        // The index passed in as 1 arrives as the list's selection.
        EXPECT_EQ(d.SelectedIndex(), 1);
        // The new row 2 is what OK hands back through index.
        d.ListBox()->setCurrentRow(2);
        d.OKBtn()->click();
    }));
    EXPECT_EQ(index, 2);

    EXPECT_FALSE(RunList(items, index, [](TKXListDialog &d) {
        d.ListBox()->setCurrentRow(0);
        d.CancelBtn()->click();
    }));
    // Cancel leaves index at the value from the first run, even though the row was changed to 0.
    EXPECT_EQ(index, 2);
}

TEST_F(Dialogs, ListChoiceWithoutSelectionAnswersMinusOne)
{
    int index = -1;
    // An index of -1 opens the list with no row selected, and OK then answers -1.
    EXPECT_TRUE(RunList({"a", "b"}, index, [](TKXListDialog &d) {
        EXPECT_EQ(d.SelectedIndex(), -1);
        d.OKBtn()->click();
    }));
    EXPECT_EQ(index, -1);
    index = 9; // outside the list: nothing selected
    EXPECT_TRUE(RunList({"a", "b"}, index, [](TKXListDialog &d) { d.OKBtn()->click(); }));
    EXPECT_EQ(index, -1);
}

TEST_F(Dialogs, ListChoiceDoubleClickAnswersOk)
{
    int index = 0;
    EXPECT_TRUE(RunList({"a", "b"}, index, [](TKXListDialog &d) {
        QListWidget *list = d.ListBox();
        const QRect row = list->visualItemRect(list->item(1));
        // A double click is a press, a release and the double press on the same row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    }));
    // The double click on the second row ends the dialog with OK and index 1, without the OK
    // button.
    EXPECT_EQ(index, 1);
}

TEST_F(Dialogs, MissingDistributorFileIsWrittenWithTheDefaultsThenRead)
{
    kxtest::TempDir dir;
    const QString file = dir.file("Config/Vendors");
    // The file does not exist yet, so loading creates it, folder included, with the eight default
    // lines and returns those.
    const QStringList first = LoadVendorList(file);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(first.size(), 8);
    EXPECT_EQ(first, DefaultVendorList());

    // CRLF lines in no order; loading returns them sorted without regard to case, so Alpha, beta,
    // zeta.
    dir.write("Config/Vendors", "zeta;Z Ltd;z@example.com\r\nAlpha;A GmbH\r\nbeta\r\n");
    EXPECT_EQ(LoadVendorList(file), (QStringList{"Alpha;A GmbH", "beta", "zeta;Z Ltd;z@example.com"}));
}

TEST_F(Dialogs, DistributorFileThatCannotBeCreatedRaises)
{
    kxtest::TempDir dir;
    // A plain file named like the folder the path needs, so the folder cannot be made and loading
    // throws EInOutError.
    dir.write("blocker", "a file where a folder should be");
    EXPECT_THROW(LoadVendorList(dir.file("blocker/Vendors")), EInOutError);
}

TEST_F(Dialogs, DistributorGridRowsButtonsAndChoice)
{
    kxtest::TempDir dir;
    const QString file = dir.write("Vendors", "Europe;Nord AG;nord@example.com\r\nAsia;Short\r\n");
    TKXVendorsDlg dialog;
    dialog.LoadVendors(file);
    QTableWidget *grid = dialog.Grid();
    EXPECT_EQ(grid->objectName(), "Grid");
    ASSERT_EQ(grid->rowCount(), 3); // two lines and the empty row
    EXPECT_EQ(grid->columnCount(), 3);
    // Rows come sorted, so the Asia line is row 0; it has only two fields, which leaves its third
    // cell empty.
    EXPECT_EQ(grid->item(0, 1)->text(), "Short");
    EXPECT_EQ(grid->item(0, 2)->text(), "");
    EXPECT_EQ(grid->item(1, 1)->text(), "Nord AG");
    EXPECT_EQ(grid->columnWidth(0), 190);
    EXPECT_EQ(grid->rowHeight(0), 25);

    for (const auto &[buttons, ok, cancel] :
         {std::tuple{12, true, true}, std::tuple{4, true, false}, std::tuple{8, false, true}}) {
        // As the cases show, 4 shows OK alone, 8 Cancel alone and 12 both.
        dialog.SetButtons(buttons);
        EXPECT_EQ(!dialog.OKBtn()->isHidden(), ok) << buttons;
        EXPECT_EQ(!dialog.CancelBtn()->isHidden(), cancel) << buttons;
    }

    TKXQueuedDialogService dialogs;
    TKXDialogServiceScope scope(dialogs);
    // The first SelectVendor is answered by selecting the Nord AG row and accepting; the second by
    // cancelling.
    dialogs.Queue(TKXDialogAnswer::Acting([](QDialog &d) {
        auto &vendors = static_cast<TKXVendorsDlg &>(d);
        vendors.Grid()->setCurrentCell(1, 0);
        return int(QDialog::Accepted);
    }));
    dialogs.Queue(TKXDialogAnswer::Cancel());
    QString name = "old";
    QString email = "old@example.com";
    // Acceptance copies the chosen row's name and e-mail over the old values.
    EXPECT_TRUE(SelectVendor("Vendor", file, name, 12, email));
    EXPECT_EQ(name, "Nord AG");
    EXPECT_EQ(email, "nord@example.com");
    // The cancelled run returns false and leaves name as the first run set it.
    EXPECT_FALSE(SelectVendor("Vendor", file, name, 12, email));
    EXPECT_EQ(name, "Nord AG");
    EXPECT_EQ(dialogs.Requests()[0].ObjectName, "KXVendorsDlg");
    EXPECT_EQ(dialogs.Requests()[0].Caption, "Vendor");
}

TEST_F(Dialogs, AboutBoxShowsNameAndReleaseAndOpensTheDistributorsFromSupport)
{
    ZelLang::SetCurrentLanguage(ZelLang::LangGerman);
    kxtest::TempDir dir;
    const QString vendors = dir.file("Config/Vendors");
    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 1000, 700);
    mainWindow.show();
    // Shown non-modally over the main window; the QPointer turns null once the box deletes itself.
    QPointer<TKXAboutBox> box = ShowAboutBox(&mainWindow, vendors);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->size(), QSize(456, 305));
    EXPECT_TRUE(box->testAttribute(Qt::WA_DeleteOnClose));
    auto text = [&box](const char *name) { return box->findChild<QLabel *>(name)->text(); };
    EXPECT_EQ(text("ProductName"), "KX Monitor");
    // The version label shows three parts, without a build number.
    EXPECT_EQ(text("Version"), "4.0.0"); // major.minor.release, no build number
    // No Station label is created in this box.
    EXPECT_EQ(box->findChild<QLabel *>("Station"), nullptr);
    EXPECT_EQ(text("LProductName"), "Produkt:");
    EXPECT_EQ(text("LVersion"), "Version:");
    EXPECT_TRUE(text("LSupport").contains(">Support<"));

    TKXQueuedDialogService dialogs;
    TKXDialogServiceScope scope(dialogs);
    bool showingWhileOpen = false;
    // The queued answer runs while the vendor list is open, so it sees VendorsShowing as true.
    dialogs.Queue(TKXDialogAnswer::Acting([&box, &showingWhileOpen](QDialog &) {
        showingWhileOpen = box->VendorsShowing();
        return int(QDialog::Accepted);
    }));
    // Opens the distributor list through the dialog service; the missing vendors file is created
    // along the way.
    box->LSupportClick();
    EXPECT_TRUE(showingWhileOpen);
    EXPECT_FALSE(box->VendorsShowing());
    ASSERT_EQ(dialogs.Requests().size(), 1);
    EXPECT_EQ(dialogs.Requests()[0].Caption, "Support");
    EXPECT_TRUE(QFile::exists(vendors));

    QTest::keyClick(box.data(), Qt::Key_Escape);
    // The box is deleted with deleteLater on close; flushing deferred deletes lets the QPointer be
    // checked at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST_F(Dialogs, AboutBoxClosesWithItsButton)
{
    ZelLang::SetCurrentLanguage(ZelLang::LangGerman);
    const kxtest::ProgramLookScope look;
    QPointer<TKXAboutBox> box = ShowAboutBox(nullptr, QString());
    ASSERT_TRUE(box);
    auto *close = box->findChild<QPushButton *>("CloseBtn");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QString::fromUtf8("Schließen"));
    // In German, no caption of the box may be cut off.
    EXPECT_EQ(kxtest::ClippedCaptions(box.data()), QStringList());
    close->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

namespace {

// Our own widgets: everything but the parts a list or grid makes for itself.
QStringList UnnamedWidgets(const QWidget &window)
{
    QStringList unnamed;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        bool insideAView = false;
        // The walk stops at the window, so scroll areas above or around the window do not count.
        for (const QWidget *up = widget->parentWidget(); up && up != &window; up = up->parentWidget())
            insideAView = insideAView || qobject_cast<const QAbstractScrollArea *>(up);
        if (!insideAView && widget->objectName().isEmpty())
            unnamed << widget->metaObject()->className();
    }
    return unnamed;
}

} // namespace

TEST_F(Dialogs, EveryWidgetOfTheDialogsCarriesItsName)
{
    kxtest::TempDir dir;
    // The dialogs are built but never shown; their names exist from construction.
    TKXListDialog list;
    list.SetItems({"a"}, 0);
    TKXVendorsDlg vendors;
    vendors.LoadVendors(dir.file("Vendors"));
    TZelExceptionDlg error("x", "y");
    TKXAboutBox about(dir.file("Vendors"));
    for (const QWidget *window : std::initializer_list<const QWidget *>{&list, &vendors, &error, &about}) {
        EXPECT_FALSE(window->objectName().isEmpty());
        EXPECT_EQ(UnnamedWidgets(*window), QStringList()) << window->objectName().toStdString();
    }
}

TEST_F(Dialogs, AboutBoxGoesWhenAnotherWindowIsActivatedButNotForItsDistributorList)
{
    kxtest::TempDir dir;
    QPointer<TKXAboutBox> box = ShowAboutBox(nullptr, dir.file("Config/Vendors"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(box.data()));
    auto activateAnother = [](QWidget &window) {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    };
    TKXQueuedDialogService dialogs;
    TKXDialogServiceScope scope(dialogs);
    bool keptWhileListed = false;
    // While the list is open, a queued answer activates the list itself and flushes deferred
    // deletes; the box must survive that.
    dialogs.Queue(TKXDialogAnswer::Acting([&](QDialog &list) {
        EXPECT_TRUE(activateAnother(list));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        keptWhileListed = !box.isNull() && box->isVisible();
        return int(QDialog::Accepted);
    }));
    box->LSupportClick();
    EXPECT_TRUE(keptWhileListed);
    ASSERT_FALSE(box.isNull());

    // The box is made active again so that the next activation is a real change away from it.
    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box.data()));
    QWidget mainForm;
    ASSERT_TRUE(activateAnother(mainForm));
    // Activating an unrelated window makes the box close and delete itself; the flush carries out
    // that deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
    // The pointer is null here when the expectation held, and delete then does nothing; otherwise
    // it frees the box left over.
    delete box.data();
}
