/*
 * Checks how exceptions that escape slots are routed: the application object turns each one into a
 * request for the error dialog, or into a call to an installed handler, and the event loop keeps
 * running afterwards. The ExceptionRouting fixture resets the handler around each test and
 * installs a TKXQueuedDialogService, so requests are recorded in `dialogs` and no window opens.
 * The remaining tests drive the real TZelExceptionDlg through RunRealDialog, which queues an
 * action to run inside the dialog's modal loop. That action is backed by a watchdog from
 * ModalRun.h. These tests check the dialog's layout, its results, the Details memo, the two ways
 * Send Report delivers the report, and that a second exception opens no second dialog.
 */
#include "app/dialogs/KXApplication.h"
#include "app/dialogs/KXDialogService.h"
#include "app/ProgramLook.h"
#include "app/dialogs/KXExceptionDlg.h"
#include "support/CaptionFit.h"
#include "core/platform/KxError.h"
#include "app/dialogs/ModalRun.h"
#include "script/mail/MapiControl.h"
#include "support/TempDir.h"

#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
// The class library's own frames between a button and the event loop are built
// without exception support: what they held when a slot threw stays allocated.
// That is the known price of going on after a failing slot, not a leak of ours.
using TLeaksOfUnwoundFrames = __lsan::ScopedDisabler;
#else
// Without the leak sanitizer's interface the guard is an empty type, so the tests that declare it
// still compile and nothing is disabled.
struct TLeaksOfUnwoundFrames
{};
#endif

using namespace KXDialogs;

namespace {

// Every test starts with the error dialog as the handler, whatever another
// suite's test installed.
class ExceptionRouting : public testing::Test
{
protected:
    void SetUp() override { TKXApplication::SetExceptionHandler({}); }
    // Resetting again on the way out keeps a handler installed by one test from reaching tests of
    // other suites that run later in the same process.
    void TearDown() override { TKXApplication::SetExceptionHandler({}); }

    // Records every dialog request made while the scope below is alive; the tests read them back
    // through Requests().
    TKXQueuedDialogService dialogs;
    // Declared after `dialogs`, so it is destroyed first and never outlives the service it routes
    // requests to.
    TKXDialogServiceScope scope{dialogs};
};

// Runs the real error dialog and acts on it while it is open.
bool RunRealDialog(const QString &msg, const std::function<void(TZelExceptionDlg &)> &whenShown)
{
    // Lives until ShowException returns; if the action never closes the dialog, the watchdog ends
    // it with result -1 after ten seconds.
    QTimer watchdog;
    kxtest::WhenModalShown<TZelExceptionDlg>(whenShown, watchdog);
    // The details follow the same "Exception: ... Message: ..." layout as the routed reports, so
    // tests of the Details memo and Send Report can search for "Message: " plus the text.
    return RealDialogService().ShowException(nullptr, msg, "Exception: EInOutError\nMessage: " + msg);
}

} // namespace

TEST_F(ExceptionRouting, ExceptionInAClickedSlotReachesTheErrorDialogAndTheProgramGoesOn)
{
    // The routing under test is done by TKXApplication, which KXMakeTestApplication builds; under
    // a plain QApplication the test would prove nothing.
    ASSERT_NE(qobject_cast<TKXApplication *>(QCoreApplication::instance()), nullptr);
    // Also the button's own guard, made when it is shown, is held by a skipped frame.
    const TLeaksOfUnwoundFrames unwound;
    // Declared after the guard, so the button and what it holds are destroyed while leak checking
    // is still off.
    QPushButton button("Refresh");
    // The report names the sender by class and object name, which is why the button gets a name
    // the details can be checked for.
    button.setObjectName("RefreshBtn");
    int clicks = 0;
    // Counting before throwing shows that the second click is still delivered after the first slot
    // threw.
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        throw EInOutError("Cannot read /data/SEQ/Door.seq");
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);

    EXPECT_EQ(clicks, 2);
    // Each escaping exception makes exactly one request, so two clicks give two.
    ASSERT_EQ(dialogs.Requests().size(), 2);
    const TKXDialogRequest &request = dialogs.Requests()[0];
    EXPECT_EQ(request.Kind, TKXDialogKind::ShowException);
    // The request's text is the exception's message alone; type, sender and the program's name and
    // version go into the details.
    EXPECT_EQ(request.Text, "Cannot read /data/SEQ/Door.seq");
    EXPECT_TRUE(request.Details.contains("Exception: EInOutError")) << request.Details.toStdString();
    EXPECT_TRUE(request.Details.contains("Message: Cannot read /data/SEQ/Door.seq"));
    EXPECT_TRUE(request.Details.contains("QPushButton RefreshBtn"));
    EXPECT_TRUE(request.Details.contains("KX Monitor 4.0.0.0"));
}

TEST_F(ExceptionRouting, ExceptionInATimerSlotLeavesTheEventLoopRunning)
{
    QEventLoop loop;
    bool afterwards = false;
    // A standard exception is reported by its message, while a thrown int has none and must fall
    // back to "Unknown exception".
    QTimer::singleShot(0, [] { throw std::runtime_error("index out of range"); });
    QTimer::singleShot(0, [] { throw 42; });
    // Due after both zero-delay timers, so it runs only if the loop survived both exceptions.
    QTimer::singleShot(5, [&] {
        afterwards = true;
        loop.quit();
    });
    // Quits the loop after ten seconds if the 5 ms timer never fires, so a dead loop fails the
    // test instead of hanging it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
    watchdog.start(10000);
    loop.exec();

    EXPECT_TRUE(afterwards);
    ASSERT_EQ(dialogs.Requests().size(), 2);
    EXPECT_EQ(dialogs.Requests()[0].Text, "index out of range");
    // Requests keep the order in which the exceptions were thrown.
    EXPECT_EQ(dialogs.Requests()[1].Text, "Unknown exception");
    EXPECT_TRUE(dialogs.Requests()[1].Details.contains("Exception: unknown"));
}

TEST_F(ExceptionRouting, AnInstalledHandlerReceivesTheExceptionInstead)
{
    QStringList seen;
    TKXApplication::SetExceptionHandler(
        [&seen](const std::exception_ptr &error, const QString &where) { seen << ExceptionMessage(error) << where; });
    QObject receiver;
    receiver.setObjectName("LiveTimer");
    // With `receiver` as the timer's context object, the place reported is that object, so it
    // appears as "QObject LiveTimer".
    QTimer::singleShot(0, &receiver, [] { throw EConvertError("'abc' is no number"); });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], "'abc' is no number");
    EXPECT_TRUE(seen[1].startsWith("QObject LiveTimer")) << seen[1].toStdString();
    // An installed handler replaces the dialog entirely: nothing is requested from the dialog
    // service.
    EXPECT_TRUE(dialogs.Requests().isEmpty());
}

TEST_F(ExceptionRouting, AFailingHandlerDoesNotLetTheExceptionOut)
{
    TKXApplication::SetExceptionHandler(
        [](const std::exception_ptr &, const QString &) { throw std::logic_error("handler broke"); });
    bool after = false;
    QTimer::singleShot(0, [] { throw std::runtime_error("first"); });
    // Runs only if the loop survived both the slot's exception and the handler's.
    QTimer::singleShot(0, [&after] { after = true; });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(after);
}

TEST(ZelExceptionDlg, LayoutNamesAndFixedEnglishCaptions)
{
    // Markup in the message must appear literally, since the label uses plain text format.
    TZelExceptionDlg dialog("<b>not bold</b>", "details");
    EXPECT_EQ(dialog.objectName(), "ZelExceptionDlg");
    EXPECT_EQ(dialog.windowTitle(), "Error");
    // The dialog opens at a fixed size of 418 by 120 pixels.
    EXPECT_EQ(dialog.size(), QSize(418, 120));
    EXPECT_EQ(dialog.MsgLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog.MsgLabel()->wordWrap());
    struct Button
    {
        const char *Name;
        const char *Caption;
        QSize Size;
    };
    // Each row gives a button's object name, its caption and its size.
    for (const Button &b : {Button{"OKBtn", "OK", {75, 30}}, Button{"SendBtn", "Send Report", {100, 30}},
                            Button{"DetailsBtn", "Details...", {75, 30}}}) {
        auto *button = dialog.findChild<QPushButton *>(b.Name);
        ASSERT_NE(button, nullptr) << b.Name;
        EXPECT_EQ(button->text(), b.Caption);
        EXPECT_EQ(button->height(), b.Size.height());
        // Only the minimum width is fixed, since a caption longer than the button may widen it.
        EXPECT_EQ(button->minimumWidth(), b.Size.width()) << "wider when the caption needs it";
    }
    // Showing the dialog lets its layout place the buttons, so their x positions can be compared.
    dialog.show();
    // From right to left: OK, Send Report, Details...
    const int ok = dialog.findChild<QPushButton *>("OKBtn")->x();
    const int send = dialog.findChild<QPushButton *>("SendBtn")->x();
    const int details = dialog.findChild<QPushButton *>("DetailsBtn")->x();
    EXPECT_GT(ok, send);
    EXPECT_GT(send, details);
}

TEST(ZelExceptionDlg, ALongMessageIsShownWholeAndNoCaptionIsCut)
{
    const kxtest::ProgramLookScope look;
    QStringList lines;
    // Six lines, each long enough to wrap, so the label needs more height than the dialog's fixed
    // client area.
    for (int i = 1; i <= 6; ++i)
        lines << QStringLiteral("Line %1 of a message that a failing file system gave in many words.").arg(i);
    TZelExceptionDlg dialog(lines.join(u'\n'), "details");
    dialog.show();
    QLabel *label = dialog.MsgLabel();
    // The dialog grows beyond ClientHeight instead of cutting the message.
    EXPECT_GT(dialog.height(), TZelExceptionDlg::ClientHeight);
    // The label is at least as tall as its text needs at its current width.
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the last line is shown";
    // None of the label is clipped by the dialog around it.
    EXPECT_EQ(label->visibleRegion().boundingRect().height(), label->height());
    // CaptionFaults answers an empty string when no caption in the dialog is cut.
    EXPECT_EQ(kxtest::CaptionFaults(&dialog), "");
}

TEST(ZelExceptionDlg, OkEnterAndTheCloseBoxGiveTheirResults)
{
    // OK gives true even for an empty message, which leaves the label empty.
    EXPECT_TRUE(RunRealDialog("", [](TZelExceptionDlg &d) {
        EXPECT_EQ(d.MsgLabel()->text(), "");
        d.findChild<QPushButton *>("OKBtn")->click();
    }));
    EXPECT_TRUE(RunRealDialog("x", [](TZelExceptionDlg &d) { QTest::keyClick(&d, Qt::Key_Return); }));
    // Closing the window and Escape both give false, unlike OK and Enter.
    EXPECT_FALSE(RunRealDialog("x", [](TZelExceptionDlg &d) { d.close(); }));
    EXPECT_FALSE(RunRealDialog("x", [](TZelExceptionDlg &d) { QTest::keyClick(&d, Qt::Key_Escape); }));
}

TEST(ZelExceptionDlg, DetailsShowTheReportAndTheDialogStaysOpen)
{
    bool stillOpen = false;
    RunRealDialog("Disk full", [&stillOpen](TZelExceptionDlg &d) {
        // The details stay hidden until asked for.
        EXPECT_FALSE(d.DetailsMemo()->isVisible());
        d.findChild<QPushButton *>("DetailsBtn")->click();
        EXPECT_TRUE(d.DetailsMemo()->isVisible());
        // The memo holds the details string RunRealDialog passed in, built from the message.
        EXPECT_TRUE(d.DetailsMemo()->toPlainText().contains("Message: Disk full"));
        EXPECT_GT(d.height(), TZelExceptionDlg::ClientHeight);
        // Read after the Details click, so it proves the button did not close the dialog.
        stillOpen = d.isVisible();
        // Ends the modal loop so RunRealDialog returns.
        d.accept();
    });
    EXPECT_TRUE(stillOpen);
}

TEST(ZelExceptionDlg, SendReportWithoutAMailProgramSavesTheReportToTheChosenFile)
{
    // An empty program path stands for no mail program, which makes Send Report fall back to
    // saving a file.
    const MapiControl::TMailProgramScope noMailProgram{MapiControl::TMailProgram(QString())};
    kxtest::TempDir dir;
    // A plain TEST has no fixture, so it installs its own queued service for the dialogs Send
    // Report opens.
    TKXQueuedDialogService dialogs;
    TKXDialogServiceScope scope(dialogs);
    const QString target = dir.file("report.txt");
    // Answers are used in order: a writable file, a path whose folder does not exist, OK for the
    // message box reporting that failure, and Cancel for the third save request.
    dialogs.Queue(TKXDialogAnswer::FileName(target));
    dialogs.Queue(TKXDialogAnswer::FileName(dir.file("missing/folder/report.txt")));
    dialogs.Queue(TKXDialogAnswer::Button(KXMsg::mrOk));
    dialogs.Queue(TKXDialogAnswer::Cancel());
    RunRealDialog("Disk full", [](TZelExceptionDlg &d) {
        auto *send = d.findChild<QPushButton *>("SendBtn");
        send->click(); // saved
        send->click(); // cannot be written: reported
        send->click(); // cancelled: nothing
        EXPECT_TRUE(d.isVisible());
        d.accept();
    });
    // Only the first send wrote a file, and it holds the report's details.
    EXPECT_TRUE(kxtest::readBytes(target).contains("Message: Disk full"));
    // Three save requests plus one message box; the cancelled send asks for nothing more.
    ASSERT_EQ(dialogs.Requests().size(), 4);
    EXPECT_EQ(dialogs.Requests()[0].Kind, TKXDialogKind::SaveFileName);
    // The save request suggests a default file name ending in the program's bug report name.
    EXPECT_TRUE(dialogs.Requests()[0].Text.endsWith("KX Monitor bug report.txt"));
    EXPECT_EQ(dialogs.Requests()[2].Kind, TKXDialogKind::MessageBox);
    // Every queued answer was consumed, so no send asked for fewer dialogs than expected.
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST(ZelExceptionDlg, SendReportMailsTheReportThroughTheMailProgram)
{
    kxtest::TempDir dir;
    const QString program = dir.write("xdg-email", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.log\"\n");
    // The script must be executable to be started as the mail program.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const MapiControl::TMailProgramScope mailProgram{MapiControl::TMailProgram(program)};
    TKXQueuedDialogService dialogs;
    TKXDialogServiceScope scope(dialogs);
    RunRealDialog("Disk full", [](TZelExceptionDlg &d) {
        d.findChild<QPushButton *>("SendBtn")->click();
        EXPECT_TRUE(d.isVisible());
        d.accept();
    });
    // With a mail program present no file name is asked for.
    EXPECT_TRUE(dialogs.Requests().isEmpty()); // no file asked for
    const QStringList arguments = QString::fromUtf8(kxtest::readBytes(program + ".log")).split(u'\n');
    ASSERT_GE(arguments.size(), 3);
    // The third argument carries the subject.
    EXPECT_EQ(arguments[2], "KX Monitor: bug report");
    // The report goes in as the file that follows the attach option.
    const qsizetype attach = arguments.indexOf("--attach");
    ASSERT_GT(attach, 0);
    EXPECT_TRUE(kxtest::readBytes(arguments[attach + 1]).contains("Message: Disk full"));
    EXPECT_TRUE(arguments.contains("support@example.invalid"));
    // Deletes the report file handed to the mail program.
    QFile::remove(arguments[attach + 1]);
}

TEST(ExceptionRoutingShown, AnExceptionWhileTheErrorDialogIsOpenOpensNoSecondOne)
{
    // A plain TEST, so it resets the handler itself; without a queued service the real dialog
    // opens.
    TKXApplication::SetExceptionHandler({});
    // Stays -1 if the counting never runs, which the final check would catch.
    int openDialogs = -1;
    QEventLoop loop;
    QTimer::singleShot(0, [] { throw std::runtime_error("first"); });
    QTimer watchdog;
    kxtest::WhenModalShown<TZelExceptionDlg>(
        [&openDialogs](TZelExceptionDlg &dialog) {
            EXPECT_EQ(dialog.MsgLabel()->text(), "first");
            // Thrown while the first dialog's modal loop is running; it must not open a second
            // dialog.
            QTimer::singleShot(0, [] { throw std::runtime_error("second"); });
            // With the dialog as context, the count runs only while the dialog exists, and after
            // the second exception was handled because both timers were posted in that order.
            QTimer::singleShot(0, &dialog, [&openDialogs, &dialog] {
                openDialogs = 0;
                for (QWidget *window : QApplication::topLevelWidgets())
                    openDialogs += qobject_cast<TZelExceptionDlg *>(window) && window->isVisible();
                // Accepting ends the dialog's modal loop so the outer loop can finish.
                dialog.accept();
            });
        },
        watchdog);
    // The outer loop is asked to quit right away; it returns once the dialog's nested loop has
    // ended.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    // Exactly one visible dialog means the second exception opened none of its own.
    EXPECT_EQ(openDialogs, 1);
}
