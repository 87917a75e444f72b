// The script library "ZelMail": the e-mail class, the SSL/TLS texts and MAPISendMail
// as scripts see them, loaded only on import.
#include "ScriptTestSupport.h"

#include "script/libs/ScriptLibraries.h"
#include "script/mail/MapiControl.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class ZelMailLibTest : public ::testing::Test
{
protected:
    void SetUp() override { kxs::RegisterScriptLibraries(); }

    static std::string eval(const QString &expression, const QString &declarations = QString(),
                            const QString &statements = QString())
    {
        // Declarations go before begin and statements before the result line, so a test can create
        // objects first; each call uses a fresh engine.
        kxs::Engine engine;
        engine.setSource(QStringLiteral("uses ZelMail;\nfunction E: string;\n") + declarations
                             + QStringLiteral("begin\n") + statements + QStringLiteral("\n  Result := ") + expression
                             + QStringLiteral(";\nend;"),
                         QStringLiteral("main"));
        return engine.call(QStringLiteral("E")).toString().toStdString();
    }
};

} // namespace

// Text lookup ignores case ('tlsv1.2' gives 5) and an empty TLS mode text gives 1. An out-of-range
// value gives "Unknown" from SSLVersionToText but an empty text from SSLModeToText. The lists are
// joined with CR LF.
TEST_F(ZelMailLibTest, TextHelpersAndTheConstant)
{
    const struct
    {
        const char *Expression;
        const char *Expected;
    } cases[] = {
        {"IntToStr(SSLVersionFromText('SSLv23'))", "1"},
        {"IntToStr(SSLVersionFromText('tlsv1.2'))", "5"},
        {"SSLVersionToText(-1)", "Unknown"},
        {"SSLVersionToText(3)", "TLS 1.0"},
        {"IntToStr(SSLModeFromText('Both'))", "3"},
        {"SSLModeToText(4)", ""},
        {"IntToStr(TLSModeFromText(''))", "1"},
        {"TLSModeToText(3)", "Explicit"},
        {"GetTLSModes", "No\r\nImplicit\r\nRequired\r\nExplicit"},
        {"GetSSLModesText", "Unassigned\r\nClient\r\nServer\r\nBoth"},
        {"GetSSLVersionsText", "SSL 2\r\nSSL 23\r\nSSL 3\r\nTLS 1.0\r\nTLS 1.1\r\nTLS 1.2"},
        {"IntToStr(DefaultSSLVersion)", "5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(QString::fromUtf8(c.Expression)), c.Expected) << c.Expression;
}

TEST_F(ZelMailLibTest, TheComponentAsAScriptClass)
{
    const QString declarations = QStringLiteral("var M: TzelEMail;\n");
    // A new component reports SSL version 3 before anything is set.
    EXPECT_EQ(
        eval(QStringLiteral("IntToStr(M.SSLVersion)"), declarations, QStringLiteral("M := TzelEMail.Create(nil);")),
        "3");
    // The recipients are read back with a ';' appended after the last address.
    EXPECT_EQ(eval(QStringLiteral("IntToStr(M.SSLVersion) + ' ' + M.RecipientEMail + ' ' + IntToStr(M.Port)"),
                   declarations,
                   QStringLiteral("M := TzelEMail.Create(nil); M.SSLVersion := DefaultSSLVersion;"
                                  " M.RecipientEMail := 'a@x.test;b@x.test'; M.Port := 587;")),
              "5 a@x.test;b@x.test; 587");
    // Values the component refuses are script errors the script can catch.
    EXPECT_EQ(eval(QStringLiteral("R"), declarations + QStringLiteral("var R: string;\n"),
                   QStringLiteral("M := TzelEMail.Create(nil); R := 'kept';"
                                  " try M.SSLVersion := 6; except R := 'refused'; end;"
                                  " try M.Port := 70000; except R := R + ' refused'; end;")),
              "refused refused");
}

TEST_F(ZelMailLibTest, NamesAreSeenOnlyAfterImport)
{
    kxs::Engine engine;
    engine.setSource(QStringLiteral("function E: Integer;\nbegin\n  Result := DefaultSSLVersion;\nend;"),
                     QStringLiteral("main"));
    // Calling compiles first, so the undeclared constant comes out of call as a ScriptError.
    EXPECT_THROW(engine.call(QStringLiteral("E")), kxs::ScriptError);
    engine.setSource(QStringLiteral("procedure P;\nvar M: TzelEMail;\nbegin\nend;"), QStringLiteral("main"));
    // The class name is just as unknown without the import, even in a declaration that is never
    // used.
    EXPECT_THROW(engine.call(QStringLiteral("P")), kxs::ScriptError);
}

TEST_F(ZelMailLibTest, MAPISendMailTakesAStringListOrNil)
{
    kxtest::TempDir dir;
    const QString program = dir.write(QStringLiteral("xdg-email"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.log\"\n");
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The scope object installs the program for the rest of the test; the second scope below
    // replaces it with an empty name.
    const MapiControl::TMailProgramScope mailProgram{MapiControl::TMailProgram(program)};
    EXPECT_EQ(eval(QStringLiteral("IntToStr(MAPISendMail(0, 'S', 'B', ';x@y.test;', L))"),
                   QStringLiteral("var L: TStringList;\n"),
                   QStringLiteral("L := TStringList.Create; L.Add('/tmp/a.pdf'); L.Add('  ');")),
              "0");
    EXPECT_EQ(kxtest::readBytes(program + QStringLiteral(".log")),
              QByteArray("--utf8\n--subject\nS\n--body\nB\n--attach\n/tmp/a.pdf\n--to\nx@y.test\n"));
    // A nil list passes no --attach arguments at all.
    EXPECT_EQ(eval(QStringLiteral("IntToStr(MAPISendMail(0, 'S', 'B', 'x@y.test', nil))")), "0");
    EXPECT_EQ(kxtest::readBytes(program + QStringLiteral(".log")),
              QByteArray("--utf8\n--subject\nS\n--body\nB\n--to\nx@y.test\n"));
    const MapiControl::TMailProgramScope none{MapiControl::TMailProgram(QString())};
    // With no mail program set, MAPISendMail returns 2 instead of 0.
    EXPECT_EQ(eval(QStringLiteral("IntToStr(MAPISendMail(0, 'S', 'B', 'x@y.test', nil))")), "2");
}
