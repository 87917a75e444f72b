/*
 * Checks the progress dialog: one shared TZelProgressDlg, reached through ProgressDlg(), that
 * ShowProgress creates or extends with one bar per nested operation. UpdateProgress and StepIt
 * advance the bars, EndProgress removes the newest bar and frees the dialog after the last one,
 * and FreeProgressDlg frees it whatever is left. Cancel hides the dialog and makes every update
 * answer false until it is freed. While work runs, the dialog holds back input to other windows
 * and shows only after a delay. The fixture sets that delay to zero so the dialog appears at once.
 * The tests cover bars, cancelling, the marquee, held-back input, a mail watch and cancelling a
 * TKXData load.
 */
#include "app/dialogs/ZelProgress.h"

#include "core/measurements/KXData.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Every test starts without a dialog, showing at once, and leaves none behind.
class Progress : public testing::Test
{
protected:
    void SetUp() override
    {
        // Frees any dialog an earlier test left, so each test starts with none.
        FreeProgressDlg();
        // The delay is global, so it is saved here and restored in TearDown.
        m_delay = TZelProgressDlg::ShowDelay();
        TZelProgressDlg::SetShowDelay(0);
    }
    void TearDown() override
    {
        FreeProgressDlg();
        TZelProgressDlg::SetShowDelay(m_delay);
    }

private:
    int m_delay = 0;
};

TEST_F(Progress, UpdateWithoutADialogAnswersFalse)
{
    // With no dialog there is nothing to update, and none is created.
    EXPECT_FALSE(UpdateProgress(1, "x"));
    EXPECT_EQ(ProgressDlg(), nullptr);
    EndProgress(); // harmless
}

TEST_F(Progress, AMailOnItsWayShowsABarThatCancelStops)
{
    {
        // The watch opens the dialog with its caption as the first label; the inner braces end the
        // watch before the last check.
        const auto watch = MailSendWatch("Sending e-mail to mail.test", 60);
        TZelProgressDlg *dialog = ProgressDlg();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Labels(0)->text(), "Sending e-mail to mail.test");
        // Waiting answers true while not cancelled and moves the bar to the value given.
        EXPECT_TRUE(watch->Waiting(2));
        EXPECT_EQ(dialog->Bars(0)->value(), 2);
        QTest::mouseClick(dialog->CancelBtn(), Qt::LeftButton);
        EXPECT_FALSE(watch->Waiting(3));
    }
    EXPECT_EQ(ProgressDlg(), nullptr) << "gone with the watch";
}

TEST_F(Progress, NestedOperationsStackTheirBars)
{
    // ShowProgress answers the index of the bar it added: 0 for the first operation, 1 for the
    // nested one.
    EXPECT_EQ(ShowProgress(0, 10, 1, "Files"), 0);
    EXPECT_EQ(ShowProgress(0, 5, 1, "Lines"), 1);
    TZelProgressDlg *dialog = ProgressDlg();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->BarCount(), 2);
    EXPECT_EQ(dialog->Bars(1)->objectName(), "ProgressBar1");
    EXPECT_EQ(dialog->Labels(1)->text(), "Lines");
    // Each bar adds 60 pixels of height: two bars give 125 + 45 + 5 = 175, one bar gives 65 + 45 +
    // 5 = 115.
    EXPECT_EQ(dialog->Bars(1)->geometry(), QRect(10, 100, 386, 25));
    EXPECT_EQ(dialog->height(), 125 + 45 + 5);
    // The last argument picks the bar to update, here the outer one.
    EXPECT_TRUE(UpdateProgress(3, "File 3", 0));
    EXPECT_EQ(dialog->Bars(0)->value(), 3);
    EXPECT_EQ(dialog->Labels(0)->text(), "File 3");
    // Without an index StepIt advances the newest bar by its step of 1.
    EXPECT_TRUE(dialog->StepIt());
    EXPECT_EQ(dialog->Bars(1)->value(), 1);
    EndProgress();
    // Ending the inner operation keeps the same dialog for the outer one.
    EXPECT_EQ(ProgressDlg(), dialog);
    EXPECT_EQ(dialog->BarCount(), 1);
    // The bar widget is deleted, not only hidden.
    EXPECT_EQ(dialog->findChild<QProgressBar *>("ProgressBar1"), nullptr);
    EXPECT_EQ(dialog->height(), 65 + 45 + 5);
    EndProgress();
    EXPECT_EQ(ProgressDlg(), nullptr);
}

TEST_F(Progress, IndexesOutsideTheBarsAnswerFalse)
{
    ShowProgress(0, 10, 1, "Files");
    TZelProgressDlg *dialog = ProgressDlg();
    // Bar 1 does not exist, and -2 is no valid index; -1 stands for the newest bar.
    EXPECT_FALSE(UpdateProgress(1, "x", 1));
    EXPECT_FALSE(UpdateProgress(1, "x", -2));
    EXPECT_FALSE(dialog->StepIt(7));
    dialog->FinishProgress(5); // not the newest: kept
    EXPECT_EQ(dialog->BarCount(), 1);
    // Removes the newest bar, leaving the dialog with none.
    dialog->FinishRecentProgress();
    EXPECT_FALSE(UpdateProgress(1, "x", -1)); // no bar left
    EXPECT_EQ(dialog->Bars(-1), nullptr);
}

TEST_F(Progress, CancelHidesAndAnswersFalseUntilFreed)
{
    ShowProgress(0, 10, 1, "Files");
    // Lets the zero-delay show happen before visibility is checked.
    QCoreApplication::processEvents();
    TZelProgressDlg *dialog = ProgressDlg();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->PnlBottom()->isVisible());
    QTest::mouseClick(dialog->CancelBtn(), Qt::LeftButton);
    EXPECT_TRUE(dialog->Cancelled());
    // Cancel hides the dialog at once, but it stays allocated until freed.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(UpdateProgress(2, "x"));
    EXPECT_FALSE(dialog->StepIt());
    // A nested operation joins the cancelled dialog.
    ShowProgress(0, 3, 1, "Lines");
    EXPECT_FALSE(UpdateProgress(1, "x"));
    EXPECT_FALSE(dialog->isVisible());
    // Freeing clears the cancelled state, so the next operation starts afresh.
    FreeProgressDlg();
    ShowProgress(0, 10, 1, "Again");
    EXPECT_TRUE(UpdateProgress(1, "x"));
}

TEST_F(Progress, MarqueeBarHasNoCancelAndRunsItsTimer)
{
    ShowProgress(0, 10, 1, "Files");
    TZelProgressDlg *dialog = ProgressDlg();
    EXPECT_FALSE(dialog->MarqueeTimer()->isActive());
    // The marquee becomes bar 1, after the Files bar.
    EXPECT_EQ(dialog->InitMarquee("Waiting"), 1);
    // A marquee cannot be cancelled, so the bottom panel with Cancel is hidden.
    EXPECT_FALSE(dialog->PnlBottom()->isVisible());
    EXPECT_TRUE(dialog->MarqueeTimer()->isActive());
    EXPECT_EQ(dialog->MarqueeTimer()->interval(), 200);
    // Without the bottom panel the 45 pixels go: two bars give 125 + 5.
    EXPECT_EQ(dialog->height(), 125 + 5);
    EndProgress();
    // Ending the marquee operation stops its timer.
    EXPECT_FALSE(dialog->MarqueeTimer()->isActive());
}

TEST_F(Progress, ShortWorkShowsNoWindow)
{
    // A 60-second delay is never reached by this loop, so no window shows while updates still
    // answer true.
    TZelProgressDlg::SetShowDelay(60000);
    ShowProgress(0, 100, 1, "Files");
    for (int i = 1; i <= 100; ++i)
        ASSERT_TRUE(UpdateProgress(i, "x"));
    EXPECT_FALSE(ProgressDlg()->isVisible());
}

TEST_F(Progress, OnlyCancelTakesInputWhileItRuns)
{
    QWidget other;
    other.setObjectName("Other");
    // Owned by `other`, which deletes it.
    auto *button = new QPushButton("Close project", &other);
    button->setObjectName("CloseBtn");
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    other.show();
    other.activateWindow();
    QApplication::setActiveWindow(&other);

    ShowProgress(0, 10, 1, "Files");
    QCoreApplication::processEvents();
    TZelProgressDlg *dialog = ProgressDlg();
    ASSERT_TRUE(dialog->isVisible());
    // It asks the window system not to activate it (the offscreen test platform
    // activates every window all the same, so only the request can be checked).
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowDoesNotAcceptFocus);

    // Neither a click nor a Space press reaches the other window while the work runs.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(UpdateProgress(1, "x"));
    // Escape anywhere cancels.
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_TRUE(dialog->Cancelled());
    // Freeing the dialog gives input back to the other window.
    FreeProgressDlg();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Progress, ClicksAndKeysDuringWorkTooShortToShowAreDeliveredWhenItEnds)
{
    QWidget other;
    auto *button = new QPushButton("Save as...", &other);
    auto *field = new QLineEdit(&other);
    field->move(0, 40);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    other.show();
    QApplication::setActiveWindow(&other);
    field->setFocus();
    QCoreApplication::processEvents();

    // Starts work, clicks and types in the other window, then ends it, optionally after a cancel.
    const auto workWhileUserActs = [&](int showDelay, bool cancel) {
        clicks = 0;
        field->clear();
        TZelProgressDlg::SetShowDelay(showDelay);
        ShowProgress(0, 10, 1, "Files");
        QCoreApplication::processEvents();
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClicks(field, "12");
        EXPECT_TRUE(UpdateProgress(1, "x"));
        EXPECT_EQ(clicks, 0) << "nothing reaches the window while the work runs";
        if (cancel)
            ProgressDlg()->CancelProgress();
        EndProgress();
        QCoreApplication::processEvents();
    };
    // With a 60-second delay the dialog never showed, so the held click and keys are delivered
    // when the work ends.
    workWhileUserActs(60000, false);
    EXPECT_EQ(clicks, 1) << "no dialog was seen: the click is delivered";
    EXPECT_EQ(field->text(), "12");
    // With no delay the dialog showed, and the input made during the work is dropped.
    workWhileUserActs(0, false);
    EXPECT_EQ(clicks, 0) << "the dialog showed: the program said it was busy";
    EXPECT_EQ(field->text(), "");
    // A cancelled work drops the held input even though no dialog was seen.
    workWhileUserActs(60000, true);
    EXPECT_EQ(clicks, 0) << "a cancelled work takes what was held with it";
}

TEST_F(Progress, CtrlBreakInTheDialogCancels)
{
    ShowProgress(0, 10, 1, "Files");
    QCoreApplication::processEvents();
    // Ctrl+Break arrives as Ctrl+Pause.
    QTest::keyClick(ProgressDlg(), Qt::Key_Pause, Qt::ControlModifier);
    EXPECT_TRUE(ProgressDlg()->Cancelled());
}

// The index reading 20,000 measurement files: Cancel stops it at the next file.
TEST_F(Progress, CancelStopsALoadOf20000FilesWithinOneStep)
{
    // Twenty thousand files of one line each, all matching the "Door" prefix.
    constexpr int fileCount = 20000;
    kxtest::TempDir dir;
    for (int i = 0; i < fileCount; ++i)
        dir.write(QStringLiteral("Door_%1.txt").arg(i), "T1;4.1\r\n");
    TKXData data;
    data.SetColumns({"TRACE", "VALUE"});
    data.SetFieldSeparator(u';');
    data.SetDirectory(dir.path());
    data.LoadFiles("Door", lmUpdateAll);
    data.UpdateFilter();
    data.SelectAllRecords();
    ASSERT_EQ(data.SelectedCount(), fileCount);

    constexpr int cancelAt = 100;
    int lastStep = 0;
    bool ended = false;
    // Adapts TKXData's progress callbacks to the shared dialog.
    const TKXProgressEvent dialogEvent = ProgressDialogEvent("Reading files");
    // Records the step, schedules a Cancel click during step 100, notes the end state, then
    // forwards to the dialog.
    data.OnProgress = [&](TKXData *sender, TKXProgressState state, int current, int total, bool &cancel) {
        if (state == lpsChange) {
            lastStep = current;
            // The user presses Cancel while this step runs.
            if (current == cancelAt)
                QTimer::singleShot(0, ProgressDlg()->CancelBtn(), &QPushButton::click);
        }
        if (state == lpsEnd)
            ended = true;
        dialogEvent(sender, state, current, total, cancel);
    };
    data.OpenSelectedFiles(true);
    // The click runs when events are next processed during the load, so reading stops at step 100
    // or 101.
    EXPECT_LE(lastStep, cancelAt + 1);
    EXPECT_GE(lastStep, cancelAt);
    EXPECT_TRUE(ended);
    // The end state frees the dialog, even after a cancel.
    EXPECT_EQ(ProgressDlg(), nullptr); // the end of the reading freed it
}

TEST_F(Progress, EveryWidgetCarriesAnObjectName)
{
    ShowProgress(0, 10, 1, "Files");
    ProgressDlg()->InitMarquee("Waiting");
    for (const QObject *child : ProgressDlg()->findChildren<QObject *>()) {
        // Only widgets and timers, such as the marquee timer, must carry a name.
        if (child->isWidgetType() || qobject_cast<const QTimer *>(child)) {
            EXPECT_FALSE(child->objectName().isEmpty()) << child->metaObject()->className();
        }
    }
}

TEST_F(Progress, Renders)
{
    ShowProgress(0, 10, 1, "Reading Door.seq");
    UpdateProgress(4, "Reading Door.seq: line 4 of 10");
    ShowProgress(0, 3, 1, "Hood.seq");
    UpdateProgress(2, "Hood.seq");
    // Saves a picture of two stacked bars for a person to look at; there are no checks.
    ProgressDlg()->grab().save(QDir::currentPath() + "/ZelProgress.png");
}

} // namespace
