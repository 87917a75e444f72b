// The mail script library: the component as a script class sending to a real SMTP
// server through the script runner, the text helpers, the hand-over to the user's
// mail program and the library's constant.
#include "mail/SmtpTestServer.h"
#include "support/TempDir.h"

#include "script/engine/KxsEngine.h"
#include "script/libs/ScriptLibraries.h"
#include "script/mail/MapiControl.h"

#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class ZelMailLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override { kxs::RegisterScriptLibraries(); }

    // `body` as the function E of a script that imports ZelMail; its result as text, or
    // "ERROR: <message>".
    static std::string run(const QString &body, const QString &vars = QString())
    {
        kxs::Engine engine;
        engine.setSource(QStringLiteral("uses ZelMail;\nfunction E: string;\n")
                             + (vars.isEmpty() ? QString() : QStringLiteral("var ") + vars + QStringLiteral(";\n"))
                             + QStringLiteral("begin\n") + body + QStringLiteral("\nend;\n"),
                         QStringLiteral("main"));
        try {
            return engine.call(QStringLiteral("E")).toString().toStdString();
        } catch (const kxs::ScriptError &e) {
            return "ERROR: " + e.Message().toStdString();
        }
    }
    static std::string eval(const QString &expression) { return run(QStringLiteral("Result := ") + expression + u';'); }
};

TEST_F(ZelMailLibraryTest, TextHelpersAndTheConstant)
{
    const struct
    {
        const char *Expression;
        const char *Expected;
    } cases[] = {
        {"GetSSLModesText", "Unassigned\r\nClient\r\nServer\r\nBoth"},
        {"IntToStr(SSLModeFromText('Client'))", "1"},
        {"SSLModeToText(3)", "Both"},
        {"SSLModeToText(4)", ""},
        {"GetSSLVersionsText", "SSL 2\r\nSSL 23\r\nSSL 3\r\nTLS 1.0\r\nTLS 1.1\r\nTLS 1.2"},
        {"IntToStr(SSLVersionFromText('SSLv23'))", "1"},
        {"IntToStr(SSLVersionFromText('tlsv1.1'))", "4"},
        {"SSLVersionToText(-1)", "Unknown"},
        {"GetTLSModes", "No\r\nImplicit\r\nRequired\r\nExplicit"},
        {"IntToStr(TLSModeFromText(''))", "1"},
        {"TLSModeToText(3)", "Explicit"},
        {"IntToStr(DefaultSSLVersion)", "5"},
        {"SSLModeToText('x')", "ERROR: main:4:11: Could not convert variant of type (String) into type (Integer)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(QString::fromUtf8(c.Expression)), c.Expected) << c.Expression;
}

TEST_F(ZelMailLibraryTest, TheComponentsPropertiesAndItsTLSVersionIndex)
{
    const QString vars = QStringLiteral("M: TzelEMail");
    EXPECT_EQ(run(QStringLiteral("M := TzelEMail.Create(nil); Result := IntToStr(M.SSLVersion);"
                                 " M.SSLVersion := DefaultSSLVersion; Result := Result + IntToStr(M.SSLVersion); M.Free;"),
                  vars),
              "35");
    EXPECT_EQ(run(QStringLiteral("M := TzelEMail.Create(nil); M.RecipientEMail := 'a@x.test; b@x.test;';"
                                 " M.RecipientEMail := 'c@x.test'; M.Attachments := '/tmp/a.pdf;';"
                                 " M.port := 587; Result := M.RecipientEMail + ' ' + M.Attachments + ' ' + IntToStr(M.Port); M.Free;"),
                  vars),
              "a@x.test;b@x.test;c@x.test; a.pdf 587");
    // A version index outside 0..5 and a port outside 0..65535 are script errors.
    EXPECT_EQ(run(QStringLiteral("M := TzelEMail.Create(nil);\nM.SSLVersion := 6;"), vars).rfind("ERROR: main:6:", 0), 0u);
    EXPECT_EQ(run(QStringLiteral("M := TzelEMail.Create(nil);\nM.Port := 70000;"), vars).rfind("ERROR: main:6:", 0), 0u);
    EXPECT_EQ(run(QStringLiteral("M := TzelEMail.Create(nil); M.Free; M.Host := 'x';"), vars).find("object has been freed")
                  != std::string::npos,
              true);

    kxs::Engine engine;
    engine.setSource(QStringLiteral("uses ZelLib;\nvar M: TzelEMail;\nbegin\nend."), QStringLiteral("main"));
    EXPECT_THROW(engine.compile(), kxs::ScriptError); // TzelEMail is unknown without the import
}

TEST_F(ZelMailLibraryTest, MAPISendMailHandsTheMessageToTheMailProgram)
{
    {
        MapiControl::TMailProgramScope program{MapiControl::TMailProgram(QStringLiteral("/bin/true"))};
        EXPECT_EQ(eval(QStringLiteral("IntToStr(MAPISendMail(0, 'Subject', 'Body', 'qa@example.test', nil))")), "0");
        EXPECT_EQ(run(QStringLiteral("L := TStringList.Create; L.Add('/tmp/report.pdf');\n"
                                     "Result := IntToStr(MAPISendMail(123, 'S', 'B', 'qa@example.test', L)); L.Free;"),
                      QStringLiteral("L: TStringList")),
                  "0");
        EXPECT_EQ(eval(QStringLiteral("IntToStr(MAPISendMail(0, 'S', 'B', 'qa@example.test', 5))")),
                  "ERROR: main:4:20: AttachmentFileNames: a TStrings object expected");
    }
    MapiControl::TMailProgramScope none{MapiControl::TMailProgram(QString())};
    EXPECT_EQ(eval(QStringLiteral("IntToStr(MAPISendMail(0, 'S', 'B', 'qa@example.test', nil))")), "2");
}

#ifdef KX_SCRIPT_RUNNER
// Runs a script file with the script runner; exit code, standard output and error.
struct RunResult
{
    int ExitCode = -1;
    QString Out;
    QString Err;
};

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

TEST_F(ZelMailLibraryTest, AScriptSendsThroughTheServerTwice)
{
    kxtest::SmtpTestServer server;
    ASSERT_TRUE(server.Start(kxtest::SmtpTestServer::ImplicitTLS, QStringLiteral("kx"), QStringLiteral("secret")))
        << server.Error().toStdString();
    kxtest::TempDir dir;
    const QString attachment = dir.write(QStringLiteral("report.txt"), "values\n");
    const QString script = dir.write(
        QStringLiteral("mail.pas"),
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
    EXPECT_FALSE(result.Err.contains(QStringLiteral("secret"))); // the password is never told

    const QList<QJsonObject> messages = server.Messages();
    ASSERT_EQ(messages.size(), 2);
    for (const QJsonObject &m : messages) {
        EXPECT_TRUE(m["tls"].toBool());
        EXPECT_EQ(m["mail_from"].toString(), QStringLiteral("kx@example.test"));
        EXPECT_EQ(m["rcpt_tos"].toArray(), (QJsonArray{QStringLiteral("qa@example.test"), QStringLiteral("cc@example.test")}));
        EXPECT_EQ(m["headers"].toObject()["Subject"].toString(), QStringLiteral("Prüfbericht"));
        EXPECT_EQ(m["attachments"].toArray().size(), 1);
    }
}
#endif

} // namespace
