// Handing a message to the user's mail program, through a stand-in xdg-email that
// records its arguments.
#include "script/mail/MapiControl.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace MapiControl;

namespace {

// Writes a fake mail program into `dir`: it records each argument followed by a NUL
// byte in $FAKE_XDG_EMAIL_LOG, waits $FAKE_XDG_EMAIL_SLEEP seconds and exits with
// $FAKE_XDG_EMAIL_RC.
QString writeFakeMailProgram(const kxtest::TempDir &dir)
{
    // The script writes its arguments with printf '%s\0', so each one, even with spaces, quotes or
    // line breaks, ends in a NUL byte and can be split back exactly. The '>' overwrites the log on
    // every run, so the log holds only the arguments of the latest call.
    const QString path = dir.write(QStringLiteral("bin/xdg-email"), "#!/bin/sh\n"
                                                                    "printf '%s\\0' \"$@\" > \"$FAKE_XDG_EMAIL_LOG\"\n"
                                                                    "sleep \"${FAKE_XDG_EMAIL_SLEEP:-0}\"\n"
                                                                    "exit \"${FAKE_XDG_EMAIL_RC:-0}\"\n");
    // Owner read, write and execute only; without the execute bit the file could not be started as
    // a program.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Each test gets its own TempDir with the script at bin/xdg-email and its own log path in
// FAKE_XDG_EMAIL_LOG, so one test never reads the arguments another test recorded.
class FakeMailProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = writeFakeMailProgram(dir);
        log = dir.file(QStringLiteral("args.log"));
        qputenv("FAKE_XDG_EMAIL_LOG", QFile::encodeName(log));
        // Clearing these makes the script fall back to its defaults, sleep 0 and exit 0, whatever
        // an earlier test set.
        qunsetenv("FAKE_XDG_EMAIL_RC");
        qunsetenv("FAKE_XDG_EMAIL_SLEEP");
    }
    // Only the log variable is removed here; RC and SLEEP set inside a test stay until the next
    // SetUp clears them.
    void TearDown() override { qunsetenv("FAKE_XDG_EMAIL_LOG"); }

    QStringList recordedArguments() const
    {
        // For a log "a\0b\0" the split gives "a", "b" and a trailing empty string. An empty log
        // gives one empty string, so the result is an empty list.
        QStringList arguments = QString::fromUtf8(kxtest::readBytes(log)).split(QChar(0));
        arguments.removeLast(); // after the last NUL
        return arguments;
    }

    kxtest::TempDir dir;
    QString program;
    QString log;
};

} // namespace

TEST(MapiControlLines, RecipientsAndAttachmentLinesArePreparedAsGiven)
{
    EXPECT_EQ(RecipientLines(QStringLiteral(";;a@x.test;;b@x.test;")), QStringList({"a@x.test", "b@x.test"}));
    EXPECT_EQ(RecipientLines(QStringLiteral(" a@x.test ; b@x.test")), QStringList({" a@x.test ", " b@x.test"}));
    EXPECT_EQ(RecipientLines(QStringLiteral(";; ;")), QStringList());
    EXPECT_EQ(RecipientLines(QString()), QStringList());
    EXPECT_EQ(NonBlankLines({"/a b/r.pdf", "", "  ", " /c.txt"}), QStringList({"/a b/r.pdf", " /c.txt"}));
}

// Arguments puts "--to" before every recipient, so "--attach" arrives only as the value of a --to,
// never as an option of its own. "--utf8" comes first even with no subject or body.
TEST(MapiControlLines, RecipientsCannotPassForInstructions)
{
    EXPECT_EQ(
        TMailProgram::Arguments(QString(), QString(),
                                RecipientLines(QStringLiteral("--attach;/home/u/.ssh/id_rsa;mailto:x@y?attach=/z")),
                                {}),
        QStringList({"--utf8", "--to", "--attach", "--to", "/home/u/.ssh/id_rsa", "--to", "mailto:x@y?attach=/z"}));
}

// The body carries CR LF, quotes, $(...) and backticks. Each part must arrive unchanged as one
// argument: no shell runs it and nothing splits it at spaces. The order is --utf8, subject, body,
// each attachment after --attach, then each recipient after --to.
TEST_F(FakeMailProgram, GetsEveryPartAsItsOwnArgumentInUtf8)
{
    const QString body = QStringLiteral("Zeile 1\r\nGröße \"2\" $(rm -rf /) `x`\r\n");
    const TMailProgram mail(program);
    EXPECT_EQ(
        mail.Send(QStringLiteral("Maß; Bericht"), body, {"a@x.test", " b@x.test"}, {"/tmp/r 1.pdf", "/tmp/ü.csv"}),
        MailSuccess);
    EXPECT_EQ(recordedArguments(),
              QStringList({"--utf8", "--subject", "Maß; Bericht", "--body", body, "--attach", "/tmp/r 1.pdf",
                           "--attach", "/tmp/ü.csv", "--to", "a@x.test", "--to", " b@x.test"}));

    // An empty subject and body are left out entirely, not passed as empty values.
    EXPECT_EQ(mail.Send(QString(), QString(), {}, {}), MailSuccess);
    EXPECT_EQ(recordedArguments(), QStringList({"--utf8"}));
}

// Three ways to fail: the program exits with 3, the program path is empty, and no file exists at
// the path.
TEST_F(FakeMailProgram, FailingOrMissingProgramGivesFailure)
{
    qputenv("FAKE_XDG_EMAIL_RC", "3");
    EXPECT_EQ(TMailProgram(program).Send(QStringLiteral("s"), QString(), {"a@x.test"}, {}), MailFailure);
    EXPECT_EQ(TMailProgram(QString()).Send(QStringLiteral("s"), QString(), {"a@x.test"}, {}), MailFailure);
    EXPECT_EQ(TMailProgram(dir.file(QStringLiteral("bin/none"))).Send(QStringLiteral("s"), QString(), {}, {}),
              MailFailure);
}

// The script keeps running for a second. Send still returns MailSuccess, and the exit code 1 that
// comes afterwards does not change that.
TEST_F(FakeMailProgram, ProgramThatStaysOpenHasTakenTheMessage)
{
    qputenv("FAKE_XDG_EMAIL_SLEEP", "1");
    qputenv("FAKE_XDG_EMAIL_RC", "1"); // what it ends with later no longer counts
    EXPECT_EQ(TMailProgram(program, 200).Send(QStringLiteral("s"), QString(), {"a@x.test"}, {}), MailSuccess);
    // It goes on running under the application, which lets it go once it has ended.
    QDeadlineTimer deadline(10000);
    // Events and deferred deletions are processed until no QProcess is left under qApp, or ten
    // seconds pass. Sending DeferredDelete explicitly lets any deleteLater on the finished process
    // take effect.
    while (!qApp->findChildren<QProcess *>().isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(qApp->findChildren<QProcess *>().isEmpty());
}

// The mail program of the process is looked up on PATH once: the fake one comes first.
class SystemMailProgramTest : public FakeMailProgram
{
protected:
    // This runs once for the suite, before any test's SetUp. binDir is a static local, so the
    // script stays on disk for every test in the suite. Each test's SetUp still points
    // FAKE_XDG_EMAIL_LOG at its own log, and the script found on PATH writes there.
    static void SetUpTestSuite()
    {
        static kxtest::TempDir binDir;
        writeFakeMailProgram(binDir);
        qputenv("PATH", QFile::encodeName(binDir.file(QStringLiteral("bin"))) + ':' + qgetenv("PATH"));
        ASSERT_TRUE(SystemMailProgram().IsAvailable());
    }
};

// The empty and blank attachments and the empty pieces between ';' never reach the program.
TEST_F(SystemMailProgramTest, MAPISendMailPassesOnlyNonBlankRecipientsAndAttachments)
{
    const QStringList attachments{"/tmp/a.pdf", "", "   ", "/tmp/b c.txt"};
    EXPECT_EQ(MAPISendMail(0x1234, QStringLiteral("S"), QStringLiteral("B"), QStringLiteral(";x@y.test;;z@y.test;"),
                           &attachments),
              MailSuccess);
    EXPECT_EQ(recordedArguments(), QStringList({"--utf8", "--subject", "S", "--body", "B", "--attach", "/tmp/a.pdf",
                                                "--attach", "/tmp/b c.txt", "--to", "x@y.test", "--to", "z@y.test"}));
    // A null attachment list counts as no attachments, and the empty body is left out.
    EXPECT_EQ(MAPISendMail(0, QStringLiteral("S"), QString(), QStringLiteral("x@y.test"), nullptr), MailSuccess);
    EXPECT_EQ(recordedArguments(), QStringList({"--utf8", "--subject", "S", "--to", "x@y.test"}));
}

TEST_F(SystemMailProgramTest, BugReportGoesWithTheReportAttached)
{
    const QString report = QStringLiteral("Exception: Access denied\nVersion 4.0.0.0\n");
    EXPECT_EQ(MAPISendBugReport(QStringLiteral("KX Monitor"), QStringLiteral("support@zel.test"), report), MailSuccess);
    const QStringList arguments = recordedArguments();
    // The nine arguments are --utf8 plus four option/value pairs: subject, body, attach and to.
    ASSERT_EQ(arguments.size(), 9);
    EXPECT_EQ(arguments.mid(0, 5), QStringList({"--utf8", "--subject", "KX Monitor: bug report", "--body",
                                                "Dear Zel support team,\r\n\r\nAn error occurred in KX Monitor.\r\n"
                                                "Please find bug report attached.\r\n\r\n"}));
    EXPECT_EQ(arguments[5], QStringLiteral("--attach"));
    // The report goes in a temporary file whose path is the value of --attach. The test reads it
    // back, then removes it itself.
    EXPECT_EQ(QString::fromUtf8(kxtest::readBytes(arguments[6])), report);
    EXPECT_EQ(arguments.mid(7), QStringList({"--to", "support@zel.test"}));
    QFile::remove(arguments[6]);
}

// A report that the disk takes only in part would go out as if whole.
TEST_F(SystemMailProgramTest, ABugReportTheDiskCannotTakeIsNotSent)
{
    // The test is skipped where mounting is not permitted.
    kxtest::SmallDisk disk(dir.file(QStringLiteral("tmp")), 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no permission to mount a small file system";
    disk.Fill(4096);
    const QByteArray savedTemp = qgetenv("TMPDIR");
    // TMPDIR is pointed at the small file system only for this call and restored right after, so
    // later tests use the usual temporary folder.
    qputenv("TMPDIR", QFile::encodeName(dir.file(QStringLiteral("tmp"))));
    const unsigned result =
        MAPISendBugReport(QStringLiteral("KX Monitor"), QStringLiteral("support@zel.test"), QString(20000, u'x'));
    qputenv("TMPDIR", savedTemp);
    EXPECT_EQ(result, MailFailure);
    // An empty log means the program was never started.
    EXPECT_TRUE(recordedArguments().isEmpty()) << "the mail program was not asked";
}
