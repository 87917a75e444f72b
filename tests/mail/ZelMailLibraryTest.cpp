// The mail script library end to end: a script run by the script runner sends through
// a real SMTP server with TLS and a login, twice, then fails on a dead port with the
// script's place and without the password in the message.
#include "mail/SmtpTestServer.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

#ifdef KX_SCRIPT_RUNNER
// Runs a script file with the script runner; exit code, standard output and error.
struct RunResult
{
    // ExitCode stays -1 when the runner did not finish in time; Out and Err then stay empty.
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Waits up to sixty seconds. On time-out the process is killed and waited for, so it does not
// outlive the QProcess object, and the default result fails the exit-code check. Output is read
// only after the process has ended.
RunResult runScript(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral(KX_SCRIPT_RUNNER), {file});
    RunResult result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.ExitCode = process.exitCode();
    result.Out = QString::fromUtf8(process.readAllStandardOutput());
    result.Err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

TEST(ZelMailLibraryScript, SendsThroughTheServerTwice)
{
    kxtest::SmtpTestServer server;
    ASSERT_TRUE(server.Start(kxtest::SmtpTestServer::ImplicitTLS, QStringLiteral("kx"), QStringLiteral("secret")))
        << server.Error().toStdString();
    kxtest::TempDir dir;
    const QString attachment = dir.write(QStringLiteral("report.txt"), "values\n");
    const QString script =
        dir.write(QStringLiteral("mail.pas"),
                  QStringLiteral("uses ZelMail;\n"
                                 "var M: TzelEMail;\n"
                                 "begin\n"
                                 "  M := TzelEMail.Create(nil);\n"
                                 "  try\n"
                                 "    M.Host := '%1'; M.Port := %2; M.SSLCAFile := '%3';\n"
                                 "    M.SSLVersion := DefaultSSLVersion;\n"
                                 "    M.UserName := 'kx'; M.Password := 'secret';\n"
                                 "    M.SenderEMail := 'kx@example.test'; M.SenderName := 'KX Station';\n"
                                 "    M.RecipientEMail := 'qa@example.test'; M.CC := 'cc@example.test';\n"
                                 "    M.Subject := 'Prüfbericht'; M.Body := 'Line 1'#13#10'Line 2';\n"
                                 "    M.Attachments := '%4';\n"
                                 "    M.Send;\n"
                                 "    M.Send;\n"
                                 "    WriteLn('sent');\n"
                                 "    M.Port := %5;\n"
                                 "    M.Send;\n"
                                 "  finally\n"
                                 "    M.Free;\n"
                                 "  end;\n"
                                 "end.\n")
                      .arg(server.Host())
                      .arg(server.Port())
                      .arg(server.CertificateFile(), attachment)
                      .arg(server.Port() == 1 ? 2 : 1) // nobody listens there
                      .toUtf8());
    const RunResult result = runScript(script);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out.toStdString(), "sent\n");
    EXPECT_TRUE(result.Err.startsWith(script + QStringLiteral(":17:"))) << result.Err.toStdString();
    // The error text must not contain the password set in the script.
    EXPECT_FALSE(result.Err.contains(QStringLiteral("secret"))); // the password is never told

    // Only the first two sends reached the server. Each went over TLS with the CC among the
    // envelope recipients and the non-ASCII subject intact.
    const QList<QJsonObject> messages = server.Messages();
    ASSERT_EQ(messages.size(), 2);
    for (const QJsonObject &m : messages) {
        EXPECT_TRUE(m["tls"].toBool());
        EXPECT_EQ(m["mail_from"].toString(), QStringLiteral("kx@example.test"));
        EXPECT_EQ(m["rcpt_tos"].toArray(),
                  (QJsonArray{QStringLiteral("qa@example.test"), QStringLiteral("cc@example.test")}));
        EXPECT_EQ(m["headers"].toObject()["Subject"].toString(), QStringLiteral("Prüfbericht"));
        EXPECT_EQ(m["attachments"].toArray().size(), 1);
    }
}
#endif

} // namespace
