// The program asked to end from outside while a message box is open or a long job runs.
#include "MainFormFixture.h"

#include "app/dialogs/KXMsgDlg.h"
#include "app/dialogs/ZelProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

using namespace kxtest;

using MainFormCloseTest = MainFormFixture;

TEST_F(MainFormCloseTest, ARequestToEndCancelsAnOpenBoxAndClosesTheWindow)
{
    auto form = NewForm();
    form->show();
    KXMsg::TKXMsgSinkScope realBoxes(KXMsgDlgSink());
    KXDialogs::TKXDialogServiceScope realDialogs(KXDialogs::RealDialogService());
    bool boxSeen = false;
    QTimer::singleShot(50, form.get(), [&] {
        boxSeen = QApplication::activeModalWidget() != nullptr;
        form->CloseOnRequest();
    });
    QTimer::singleShot(5000, form.get(), [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close(); // the watchdog: the test must not hang
    });
    // The code that opened the box opens another when the first is cancelled.
    const int answer = KXMsg::MsgDlg("Something to read", {KXMsg::mbOK});
    const int second = KXMsg::MsgDlg("And something more", {KXMsg::mbOK});
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(answer, KXMsg::mrCancel);
    EXPECT_EQ(second, KXMsg::mrCancel);
    for (int i = 0; i < 5 && form->isVisible(); ++i)
        QApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainFormCloseTest, ARequestToEndDuringALongJobCancelsItAndClosesTheWindowOnceItHasGone)
{
    auto form = NewForm();
    form->show();
    // A job that reports its steps to a progress and looks at events between them, as
    // the load after a live notice does; while it runs, every close is held back.
    const int bar = ShowProgress(0, 1000, 1, QStringLiteral("Loading"));
    QTimer::singleShot(0, form.get(), [&form] { form->CloseOnRequest(); });
    bool cancelled = false;
    QElapsedTimer watchdog; // the test must not hang
    watchdog.start();
    for (int step = 0; !cancelled && watchdog.elapsed() < 10000; ++step) {
        QApplication::processEvents();
        cancelled = !UpdateProgress(step % 1000, QStringLiteral("Loading"), bar);
    }
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(form->isVisible()); // the job has not returned yet
    EndProgress();
    for (watchdog.restart(); form->isVisible() && watchdog.elapsed() < 10000;)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(form->isVisible());
}
