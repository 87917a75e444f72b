// The script libraries ZelLib and ZelWin: every routine called from a script, with
// its defaults, by-reference write-back and the errors of wrong argument kinds.
#include "ScriptTestSupport.h"

#include "core/common/ZelLib.h"
#include "core/features/ZelStatistics.h"
#include "core/common/ZelWin.h"
#include "script/libs/ScriptLibraries.h"
#include "script/libs/ZelLibLibrary.h"
#include "script/libs/ZelWinLibrary.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Joins the items of an array, each followed by ",".
const char *const kPrelude = R"(uses ZelLib, ZelWin;
function J(A: Variant): string;
var I: Integer;
begin
  Result := '';
  for I := 0 to Length(A) - 1 do
    Result := Result + IntToStr(A[I]) + ',';
end;
)";

class ZelLibLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override { kxs::RegisterScriptLibraries(); }

    // Runs `body` as the function E with the given local variables; the result as
    // text, or "ERROR: <message>".
    static std::string run(const QString &body, const QString &vars = QString())
    {
        kxs::Engine engine;
        const QString source = QString::fromUtf8(kPrelude) + QStringLiteral("function E: string;\n")
                               + (vars.isEmpty() ? QString() : QStringLiteral("var ") + vars + QStringLiteral(";\n"))
                               + QStringLiteral("begin\n") + body + QStringLiteral("\nend;\n");
        engine.setSource(source, QStringLiteral("main"));
        try {
            // A script error is turned into text so errors and results can be compared alike by
            // expectAll.
            return engine.call(QStringLiteral("E")).toString().toStdString();
        } catch (const kxs::ScriptError &e) {
            return "ERROR: " + e.Message().toStdString();
        }
    }
    static std::string eval(const QString &expression) { return run(QStringLiteral("Result := ") + expression + u';'); }
};

// Expected is a std::string so a case can take its expected value from the C++ routine at run
// time.
struct Case
{
    const char *Expression;
    std::string Expected;
};

// The fixture's static eval is passed in, so each case runs in a fresh engine.
void expectAll(const std::vector<Case> &cases, std::string (*eval)(const QString &))
{
    for (const Case &c : cases)
        EXPECT_EQ(eval(QString::fromUtf8(c.Expression)), c.Expected) << c.Expression;
}

// Expected values taken from ZelLib itself, such as SubString and DoubleToStr without a separator,
// tie the script result to the C++ routine rather than to a literal.
TEST_F(ZelLibLibraryTest, TextAndNumberRoutinesGiveTheModulesResults)
{
    // Worked examples: SetToInt([0, 9], 2) sets bits 0 and 9, giving 1 + 512 = 513. A size of 1
    // keeps only the first byte, giving 1. A size of 99 still gives 513. ByteStrToInt reads 258
    // back with 4 bytes but gives 0 with 5. VarToInt and VarToDouble do not convert a string,
    // giving 0 and a non-OK double.
    expectAll(
        {
            {"Capitalize('jean-luc')", "Jean-Luc"},
            {"TitleCase('the lord of the rings')", "The Lord Of the Rings"},
            {"GetFirstPlaceholder('Dear {Name},', '{', '}')", "Name"},
            {"IsEmptyString(' '#9)", "True"},
            {"PadLeft('7', 3)", "  7"},
            {"PadLeft('7', 3, '0')", "007"},
            {"PadRight('7', 3, '')", "7  "}, // an empty character takes the default
            {"SubString('a;b;c', 2, ';')", ZelLib::SubString(u"a;b;c", 2, u';').toStdString()},
            {"IntToStr(BoolToInt(True))", "1"},
            {"BoolToParamStr(False)", "NO"},
            {"IntToStr(ByteStrToInt(IntToByteStr(258), 4))", "258"},
            {"IntToStr(ByteStrToInt(IntToByteStr(258), 5))", "0"},
            {"IntToStr(Ord(ByteToAnsiChar(128)))", "8364"},
            {"DateTimeToCaption(0)", ""},
            {"DoubleToStr(1.5, 2, ',')", "1,50"},
            {"DoubleToStr(1.5, 1)", ZelLib::DoubleToStr(1.5, 1).toStdString()},
            {"IntToSignedStr(5)", "+5"},
            {"IsDoubleOK(1.5)", "True"},
            {"IsInteger('2147483647')", "False"},
            {"IsInteger('12')", "True"},
            {"IsNumeric('1.5')", "True"},
            {"OptionEnabled(2, 3)", "True"},
            {"ParamStrToBool('yes')", "True"},
            {"FloatToStr(Rnd(1.25, 1))", "1.3"},
            {"IntToStr(SetToInt([0, 9], 2))", "513"},
            {"IntToStr(SetToInt([0, 9], 1))", "1"},
            {"IntToStr(SetToInt([0, 9], 99))", "513"},
            {"J(AnsiStringToBytes(SmallIntToByteStr(-2)))", "255,254,"},
            {"J(AnsiStringToBytes(WordToByteStr(258)))", "1,2,"},
            {"J(AnsiStringToBytes(IntToByteStr(258)))", "0,0,1,2,"},
            {"J(AnsiStringToBytes('a€'))", "97,128,"},
            {"J(AnsiCharToBytes('€x'))", "128,"},
            {"J(AnsiCharToBytes(''))", ""},
            // A character the ANSI code page has not becomes "?" ($3F), as the system converts it.
            {"J(AnsiStringToBytes('a' + Chr($0100) + 'b' + Chr($20AC) + Chr($4E2D)))", "97,63,98,128,63,"},
            {"J(AnsiStringToBytes(Chr($D83D) + Chr($DE00)))", "63,"}, // one character in two code units
            {"J(AnsiStringToBytes(Chr($D83D) + 'x'))", "63,120,"},     // half of one
            {"J(AnsiCharToBytes(Chr($0100) + 'x'))", "63,"},
            {"IntToStr(ByteStrToInt(Chr($0100) + Chr(1), 2))", "16129"},
            {"FloatToStr(StrToDouble('1.25', 1, True))", "1.3"},
            // The value as the double holds it is rounded: 2.675 and 1.005 are stored just below.
            {"FloatToStr(StrToDouble('2.675', 2, False))", "2.67"},
            {"FloatToStr(StrToDouble('1.005', 2, False))", "1"},
            {"FloatToStr(Rnd(2.675, 2))", "2.67"},
            {"FloatToStr(StrToDouble('1,25', 1, True))", "1.3"},
            {"FloatToStr(StrToDouble('1.25', True))", "1.25"},
            {"FloatToStr(StrToDouble('1.25', 1))", "1.3"}, // (S, Decimals): the first form
            {"FloatToStr(StrToDouble('125', nil))", "125"},
            {"FloatToStr(StrToSysFloat('1,5'))", "0"},
            {"FloatToStr(StrToSysFloat('1,5', 7))", "7"},
            {"FloatToStr(StrToSysFloat('1.5'))", "1.5"},
            {"SysFloatToStr(0.1)", "0.1"},
            {"SysFloatToStr(1.5e20)", "1.5E20"},
            {"IntToStr(VarToInt('12'))", "0"},
            {"IntToStr(VarToInt(True))", "-1"},
            {"IntToStr(VarToInt(42))", "42"},
            {"IsDoubleOK(VarToDouble('12'))", "False"},
            {"FloatToStr(VarToDouble(2.5))", "2.5"},
        },
        eval);
}

TEST_F(ZelLibLibraryTest, FileVersionAndColourRoutinesGiveTheModulesResults)
{
    // The directory gets one file so GetFileDate and GetFiles have something to find, while
    // "missing" gives a file date of 0.
    kxtest::TempDir dir;
    dir.write(QStringLiteral("a.txt"), "x");
    const QString d = dir.path();
    // GetRelativeFileName matches the base without regard to case ('/data' against '/DATA') and
    // returns the name unchanged when the base is not found as its start.
    // ColorToAlphaColor($0000FF) gives $FF0000, 16711680, with the byte order turned round.
    const std::vector<std::pair<QString, std::string>> cases = {
        {QStringLiteral("AddBackSlash('')"), ""},
        {QStringLiteral("AddBackSlash('a')"), "a/"},
        {QStringLiteral("AddSlash('a//')"), "a/"},
        {QStringLiteral("BoolToParamStr(CheckDir('%1/x/y'))").arg(d), "YES"},
        {QStringLiteral("GetDocumentsDir"), ZelLib::GetDocumentsDir().toStdString()},
        {QStringLiteral("GetPublicDir"), ZelLib::GetPublicDir().toStdString()},
        {QStringLiteral("GetUserTempDir"), ZelLib::GetUserTempDir().toStdString()},
        {QStringLiteral("GetEncodingByName('1252')"), "windows-1252"},
        {QStringLiteral("GetEncodingByName('no such encoding')"), "UTF-8"},
        {QStringLiteral("FloatToStr(GetFileDate('%1/missing'))").arg(d), "0"},
        {QStringLiteral("BoolToParamStr(GetFileDate('%1/a.txt') > 0)").arg(d), "YES"},
        {QStringLiteral("GetFiles('%1/*.txt')").arg(d), ZelLib::GetFiles(d + QStringLiteral("/*.txt")).toStdString()},
        {QStringLiteral("GetRelativeFileName('/data', '/DATA/x/y.txt')"), "x/y.txt"},
        {QStringLiteral("GetRelativeFileName('data', '/x/data/y.txt')"), "/x/data/y.txt"},
        {QStringLiteral("IsNetworkFile('//srv/share/x')"), "True"},
        {QStringLiteral("ParentDir('/a/b/f.txt')"), "/a"},
        {QStringLiteral("PathExists('%1')").arg(d), "True"},
        {QStringLiteral("PathIsRelative('a/b')"), "True"},
        {QStringLiteral("StrToFileName('a:b')"), "ab"},
        {QStringLiteral("IsDirectoryWriteable('%1')").arg(d), "True"},
        {QStringLiteral("BoolToParamStr(IsInternetConnected)"),
         ZelLib::BoolToParamStr(ZelLib::IsInternetConnected()).toStdString()},
        {QStringLiteral("ProdVersionToStr(EncodeProdVersion(3, 5, 0, 17))"), "3.5.0"},
        {QStringLiteral("ProdVersionToStr(EncodeProdVersion(3, 5, 0, 17), True)"), "3.5.0.17"},
        {QStringLiteral("ProdVersionToStr(StrToProdVersion('1.2.3'), True)"), "1.2.3.0"},
        {QStringLiteral("ProdVersionToStr(GetAppVersion('%1'), True)").arg(QCoreApplication::applicationFilePath()),
         "4.0.0.0"},
        {QStringLiteral("IntToStr(StrToProdVersion('1.2.3.4').Build)"), "4"},
        {QStringLiteral("IntToStr(BackgroundToTextColor(0))"), "16777215"},
        {QStringLiteral("IntToStr(ColorToAlphaColor($0000FF))"), "16711680"},
        {QStringLiteral("FloatToStr(Round(RGBBrightness($FFFFFF)))"), "255"},
        {QStringLiteral("IntToStr(IncreaseBrightness(0, 1.5))"), "16777215"},
        {QStringLiteral("IntToStr(SetBrightness($0000FF, -1))"), "0"},
        {QStringLiteral("IntToStr(clOK) + ' ' + IntToStr(clCLViolated) + ' ' + IntToStr(clRLViolated)"),
         "61440 61680 15728880"},
        {QStringLiteral("IntToStr(clZelCtrlBackground) + ' ' + IntToStr(clZelSelected) + ' ' + IntToStr(clZelCorpRed) "
                        "+ ' ' + IntToStr(clZelOrange)"),
         "3881787 10321243 1775023 28912"},
    };
    // Each pair runs through eval, and the expression text is streamed with a failure.
    for (const auto &[expression, expected] : cases)
        EXPECT_EQ(eval(expression), expected) << expression.toStdString();
    // The colour of a value outside tolerance is the library's constant.
    const double nan = std::nan("");
    // The expected colour comes from ZelStatistics::ValueColor rather than a literal, so the
    // script constant is checked against that routine's result.
    EXPECT_EQ(eval(QStringLiteral("IntToStr(clSLViolated)")),
              std::to_string(ZelStatistics::ValueColor(11, nan, nan, 10, nan, nan, 0, nan, nan)));
}

TEST_F(ZelLibLibraryTest, ByReferenceParametersAreWrittenBack)
{
    // GetNextToken writes back to S: from '12;34' it returns '12' and leaves '34', without the
    // separator.
    EXPECT_EQ(run(QStringLiteral("S := '12;34'; T := GetNextToken(S, ';'); Result := T + '|' + S;"),
                  QStringLiteral("S, T: string")),
              "12|34");
    EXPECT_EQ(run(QStringLiteral("S := 'abc'; T := GetNextToken(S, ';', '#'); Result := T + '|' + S;"),
                  QStringLiteral("S, T: string")),
              "abc|"); // neither separator nor stop: all of S, and S ends empty
    // The array is created and filled through the by-reference parameter A; the script only
    // declares it.
    EXPECT_EQ(run(QStringLiteral("SeparatorStrToArray('a ; b ; c ', ';', A); "
                                 "Result := IntToStr(Length(A)) + A[0] + '|' + A[1] + '|' + A[2] + '|';"),
                  QStringLiteral("A: array of string")),
              "3a | b |c|");
    // IntToBytes writes the low byte first into the array as it stands: 258 gives 2,1,0,0 in four
    // items and 2,1 in two. With no SetLength nothing is written, so the array is not grown.
    EXPECT_EQ(run(QStringLiteral("SetLength(B, 4); IntToBytes(258, B); Result := J(B);"),
                  QStringLiteral("B: array of Integer")),
              "2,1,0,0,");
    EXPECT_EQ(run(QStringLiteral("SetLength(B, 2); IntToBytes(258, B); Result := J(B);"),
                  QStringLiteral("B: array of Integer")),
              "2,1,");
    EXPECT_EQ(run(QStringLiteral("IntToBytes(258, B); Result := J(B);"), QStringLiteral("B: array of Integer")), "");
    // A Variant can take the written-back set, and reading it with SetToInt gives 513 again.
    EXPECT_EQ(
        run(QStringLiteral("IntToSet(513, V, 2); Result := IntToStr(SetToInt(V, 4));"), QStringLiteral("V: Variant")),
        "513");
    // With size 1 only the low byte of N is cleared: $FFFF becomes $FF00, 65280.
    EXPECT_EQ(
        run(QStringLiteral("N := $FFFF; IntToSet(0, N, 1); Result := IntToStr(N);"), QStringLiteral("N: Integer")),
        "65280"); // bytes beyond Size stay
}

TEST_F(ZelLibLibraryTest, ConfigurationRoutinesWorkOnTheScriptsStringList)
{
    const QString vars = QStringLiteral("L: TStringList; O: TObject; I: Integer");
    // 'debug' finds 'Debug=yes', so keys match without regard to case. '$10' reads as 16. A
    // missing key gives its default (True, 5, 'y'). 'Name=' gives an empty text, not its default
    // 'x'.
    EXPECT_EQ(
        run(QStringLiteral(
                "L := TStringList.Create; L.Add('Debug=yes'); L.Add('Count=$10'); L.Add('Name=');\n"
                "Result := BoolToParamStr(ReadCfgBool(L, 'debug', False)) + BoolToParamStr(ReadCfgBool(L, 'x', True))"
                " + IntToStr(ReadCfgInteger(L, 'Count', 5)) + IntToStr(ReadCfgInteger(L, 'Missing', 5))"
                " + '[' + ReadCfgString(L, 'Name', 'x') + ReadCfgString(L, 'Other', 'y') + ']';"),
            vars),
        "YESYES165[y]");
    // Objects[1] = O shows the object given to WriteCfgString is attached to A's line, which ends
    // at index 1. D is written with an empty value and no object.
    EXPECT_EQ(
        run(QStringLiteral(
                "L := TStringList.Create; O := TObject.Create; L.Add('A=1'); L.Add('B=2');\n"
                "WriteCfgString(L, 'A', '3', O); WriteCfgInteger(L, 'B', 7); WriteCfgBool(L, 'C', True);"
                " WriteCfgString(L, 'D', '');\n"
                "Result := L.CommaText + ' ' + BoolToParamStr(L.Objects[1] = O) + BoolToParamStr(L.Objects[3] = nil);"),
            vars),
        "B=7,A=3,C=YES,D= YESYES");
    // With False only the truly empty line goes (4 to 3); with True the blank line goes too (3 to
    // 2).
    EXPECT_EQ(run(QStringLiteral("L := TStringList.Create; L.Add('a'); L.Add('  '); L.Add(''); L.Add('b');\n"
                                 "RemoveEmptyStrings(L, False); Result := IntToStr(L.Count);"
                                 " RemoveEmptyStrings(L, True); Result := Result + IntToStr(L.Count);"),
                  vars),
              "32");
    // 'c' is inserted at index 1 of the sorted list. 'B' returns 0 and is not added, since it
    // matches 'b' without regard to case. This gives "10b,c,d".
    EXPECT_EQ(
        run(QStringLiteral(
                "L := TStringList.Create; L.Sorted := True; L.Add('b'); L.Add('d');\n"
                "Result := IntToStr(AddDistinctStringListItem(L, 'c')) + IntToStr(AddDistinctStringListItem(L, 'B'))"
                " + L.CommaText;"),
            vars),
        "10b,c,d");
}

TEST_F(ZelLibLibraryTest, WindowsHelpersAreReachedThroughZelWin)
{
    // Machine-dependent names are compared with ZelWin's own results. An unknown verb in ShellExec
    // gives 31, and unreachable hosts or ports give False.
    expectAll(
        {
            {"GetComputerName", ZelWin::GetComputerName().toStdString()},
            {"GetWindowsUserName", ZelWin::GetWindowsUserName().toStdString()},
            {"GetAssociatedProgram('.no-such-extension')", ""},
            {"IntToStr(ShellExec(12345, 'frobnicate', '/', '', '', 1))", "31"},
            {"PingTCPPort('not.an.address', 80)", "False"},
            {"PingTCPPort('127.0.0.1', 1)", "False"},
        },
        eval);
    // A nil graphic is accepted without a script error.
    EXPECT_EQ(run(QStringLiteral("GraphicToBitmap(nil); Result := 'ok';")), "ok");
}

TEST_F(ZelLibLibraryTest, WindowPlacementReachesTheHostsForms)
{
    kxtest::TempDir dir;
    // The store starts with another section, so the check below shows a [Window] section is added
    // beside it.
    const QString store = dir.write(QStringLiteral("User.ini"), "[Other]\r\nA=1\r\n");
    const ZelWin::TWindowGeometry form{{40, 30, 400, 300}, ZelWin::wsNormal, 0};
    ZelWin::TRestoredPlacement placed;
    // The first hook is left empty. The second gives the fixed geometry for any non-nil form
    // value. The third records the placement the read routine restores.
    kxs::SetZelWinObjects({{},
                           [&](const kxs::Value &v, ZelWin::TWindowGeometry &g) {
                               if (v.isNil())
                                   return false;
                               g = form;
                               return true;
                           },
                           [&](const kxs::Value &, const ZelWin::TRestoredPlacement &p) { placed = p; }});
    kxs::Engine engine;
    kxs::ScriptClass *formClass = engine.host().defineClass(QStringLiteral("TForm"));
    // Form1 is an instance of a host class named TForm, so it passes the library's check for a
    // TForm argument.
    engine.host().addObject(QStringLiteral("Form1"), engine.wrap(*formClass, std::make_unique<kxs::Instance>()));
    engine.setSource(
        QStringLiteral("uses ZelWin;\nprocedure P;\nbegin\n  WriteWindowPlacementToRegistry(Form1, '%1');\n"
                       "  ReadWindowPlacementFromRegistry(Form1, '%1');\nend;")
            .arg(store),
        QStringLiteral("main"));
    engine.call(QStringLiteral("P"));
    // The hooks capture form and placed by reference, so they are cleared before those locals go
    // out of scope.
    kxs::SetZelWinObjects({});
    const QByteArray written = kxtest::readBytes(store);
    EXPECT_TRUE(written.contains("[Window]\r\nLeft=")) << written.toStdString();
    EXPECT_TRUE(written.contains("Width=400")) << written.toStdString();
    EXPECT_TRUE(placed.PositionGiven);
    EXPECT_EQ(placed.Bounds.Width, 400);
}

TEST_F(ZelLibLibraryTest, WrongArgumentKindsAreScriptErrorsWithTheirPlace)
{
    // The call stands on line 11, after "Result := " (column 11).
    expectAll(
        {
            {"PadLeft('x', 'abc')",
             "ERROR: main:11:11: Could not convert variant of type (String) into type (Integer)"},
            {"ProdVersionToStr(5)", "ERROR: main:11:11: Version: a TProductVersion record expected"},
            {"FloatToStr(StrToDouble('1', 1, 'x'))",
             "ERROR: main:11:22: StrToDouble: String is neither a Boolean nor a number format"},
            {"FloatToStr(StrToDouble('1', 'x'))",
             "ERROR: main:11:22: StrToDouble: String is neither a Boolean nor a number format"},
            {"StreamToStr(nil)", "ERROR: main:11:11: Stream: a TStream object expected"},
            {"PingTCPPort('127.0.0.1', 70000)", "ERROR: main:11:11: Port: 70000 is out of range 0..65535"},
            {"PadLeft('x', 3000000000)",
             "ERROR: main:11:11: TotalWidth: 3000000000 is out of range -2147483648..2147483647"},
            {"IntToStr(SetToInt('abc', 4))", "ERROR: main:11:20: ASet: a set expected, not String"},
        },
        eval);
    EXPECT_EQ(run(QStringLiteral("ReadWindowPlacementFromRegistry(nil, 'Key');")),
              "ERROR: main:11:1: AForm: a TForm object expected");
    EXPECT_EQ(run(QStringLiteral("IntToBytes(1, S);"), QStringLiteral("S: string")),
              "ERROR: main:12:1: B: an array of Byte expected, not String");
    // A by-reference argument must be a variable.
    EXPECT_EQ(run(QStringLiteral("Result := GetNextToken('a;b', ';');")),
              "ERROR: main:11:24: Variable identifier expected");
}

TEST_F(ZelLibLibraryTest, NamesAreSeenOnlyByScriptsThatImportTheLibrary)
{
    kxs::Engine engine;
    // ZelLib is imported but PingTCPPort is not found, so the name is not visible through that
    // import.
    engine.setSource(
        QStringLiteral("uses ZelLib;\nfunction E: Boolean;\nbegin\n  Result := PingTCPPort('1.2.3.4', 1);\nend;"),
        QStringLiteral("main"));
    try {
        engine.compile();
        ADD_FAILURE() << "compiled";
    } catch (const kxs::ScriptError &e) {
        EXPECT_EQ(e.Message().toStdString(), "main:4:13: Undeclared identifier: 'PingTCPPort'");
    }
    const QStringList names = kxs::LibraryRegistry::instance().names();
    // The registry lists exactly these four libraries, in this order.
    EXPECT_EQ(names, (QStringList{QStringLiteral("ZelLib"), QStringLiteral("ZelWin"), QStringLiteral("ZelMail"),
                                  QStringLiteral("LangLib")}));
}

TEST_F(ZelLibLibraryTest, EveryRoutineIsDefinedWithItsParameterText)
{
    kxs::SymbolTable scope;
    // The library is initialised straight into a bare symbol table, without an engine, so its
    // native routines can be counted and inspected.
    kxs::TatZelLibLibrary().init(scope);
    int routines = 0;
    for (const kxs::Symbol &s : scope.symbols())
        routines += s.Kind == kxs::SymKind::Native;
    EXPECT_EQ(routines, 70);
    const kxs::NativeRoutine *write = scope.findRoutine(QStringLiteral("WriteCfgString"));
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->ParamText.toStdString(), "Strings: TStringList; Name: string; Value: string; Obj: TObject = nil");
    // The minimum is 3 because Obj, the fourth parameter, has a default.
    EXPECT_EQ(write->MinArgs, 3);
    // ByRef lists parameter positions from 0, so 1 is IntToSet's second parameter, which receives
    // the set.
    EXPECT_EQ(scope.findRoutine(QStringLiteral("IntToSet"))->ByRef, std::vector<int>{1});
}

} // namespace
