// Where the script dialect differs on purpose from Free Pascal (whose output the
// programs in programs/ are compared with), each case with its reason; and what a
// differential run cannot show: formats that stay with their engine, bounds on the
// sizes a format may ask for.
#include "ScriptTestSupport.h"

#include "core/platform/KxFormatSettings.h"

#include <gtest/gtest.h>

namespace {

// One intended difference from Free Pascal: the expected output of Body and the reason for it,
// used as the failure label.
struct Difference
{
    // Body is inserted as the statement part of a program that declares I, D, X, S and B.
    const char *Body; // statements of a program with the variables below
    const char *Output;
    const char *Reason;
};

// Worked examples: '%8.2f' right-aligns INF in eight places and '%-6f' left-aligns NAN in six.
// 1e308 * 10 prints as INF instead of stopping the program. Under the Variant rules, 2.5 assigned
// to an Integer gives 2 and True read as a Double gives -1.
const Difference kDifferences[] = {
    // Numbers without digits (missing measurements are NaN).
    {"X := NaN; WriteLn(FloatToStr(X), ' ', FloatToStr(Infinity), ' ', FloatToStr(NegInfinity));", "NAN INF -INF\n",
     "the dialect's FloatToStr spells them so; Free Pascal writes Nan, +Inf, -Inf"},
    {"X := NaN; WriteLn(Format('%f|%e|%g|%n|%.3f|%8.2f|%-6f|', [X, X, X, X, NegInfinity, Infinity, X]));",
     "NAN|NAN|NAN|NAN|-INF|     INF|NAN   |\n", "every routine writes them as FloatToStr does"},
    {"WriteLn(FormatFloat('0.00', NaN), ' ', FormatFloat('#,##0.0;(0.0)', NegInfinity), ' ', FormatFloat('0.00E+00', "
     "Infinity));",
     "NAN -INF INF\n", "every routine writes them as FloatToStr does"},
    {"X := NaN; WriteLn(X); WriteLn(X:6, '|', NegInfinity:0:2, '|', 1e308 * 10);", "NAN\n   NAN|-INF|INF\n",
     "Write shows them as FloatToStr does; Free Pascal pads them to 24 places and overflows on 1e308 * 10"},
    {"X := NaN; D := 0.5; WriteLn(X = X, X <> X, X < D, X <= D, X >= D, X > D, X = D, ' ', (X >= 0) and (X <= 1));\n"
     "  WriteLn(FloatToStr(Max(X, 1)), ' ', FloatToStr(Max(1, X)), ' ', FloatToStr(Min(X, 1)));",
     "FALSETRUEFALSEFALSEFALSEFALSEFALSE FALSE\n1 NAN 1\n",
     "comparisons with NaN are false but <> (IEEE), so a limits check never passes a missing value; Free Pascal "
     "raises EInvalidOp"},
    // Declared types convert on assignment by the Variant rules.
    {"I := '42'; D := '2.5'; S := 2.5; B := 'True'; WriteLn(I + 1, ' ', FloatToStr(D * 2), ' ', S, ' ', B);",
     "43 5 2.5 TRUE\n",
     "the dialect converts texts, numbers and truth values on assignment; Free Pascal refuses to compile it"},
    {"I := 2.5; D := True; WriteLn(I, ' ', FloatToStr(D));", "2 -1\n",
     "a fraction rounds half to even and True is -1, as a Variant converts; Free Pascal refuses to compile it"},
    {"WriteLn('1' + 2, ' ', '7' * 6, ' ', FloatToStr(10 - '2.5'), ' ', '12' div 5, ' ', '2' < 10);",
     "3 42 7.5 2 TRUE\n", "a text meeting a number is read as a number; Free Pascal refuses to compile it"},
    {"S := 'a'; try I := S; except on E: EVariantError do WriteLn('I: ', E.Message); end;\n"
     "  try WriteLn(S + 1); except on E: EVariantError do WriteLn('+: ', E.Message); end;",
     "I: Could not convert variant of type (String) into type (Integer)\n"
     "+: Could not convert variant of type (String) into type (Double)\n",
     "a text that is no number is a conversion error when the statement runs, not when it compiles"},
    // Integers are 64-bit.
    {"WriteLn(StrToInt('9876543210'), ' ', StrToIntDef('-9876543210', 0), ' ', TryStrToInt('9876543210', I), ' ', I);",
     "9876543210 -9876543210 TRUE 9876543210\n", "Integer is 64-bit; Free Pascal's is 32-bit and wraps"},
    {"I := -1; WriteLn(IntToHex(I, 16), ' ', IntToHex(-1, 16), ' ', 1 shl 40, ' ', I shr 60);",
     "FFFFFFFFFFFFFFFF FFFFFFFFFFFFFFFF 1099511627776 15\n",
     "Integer is 64-bit; Free Pascal shows the 32-bit value 00000000FFFFFFFF"},
    {"I := -1; WriteLn(Format('%x %x %x %.4x %x', [I, -2, -2147483648, -16, 255]));",
     "FFFFFFFFFFFFFFFF FFFFFFFFFFFFFFFE FFFFFFFF80000000 FFFFFFFFFFFFFFF0 FF\n",
     "Integer is 64-bit, so %x shows all its bits; Free Pascal's 32-bit Integer shows FFFFFFFF"},
};

TEST(KxsDialect, DiffersFromFreePascalWhereTheDialectDoes)
{
    for (const Difference &d : kDifferences) {
        SCOPED_TRACE(d.Reason);
        // Every case uses SysUtils, Math and Variants, and the same five variables.
        const QString source = QStringLiteral("program P;\nuses SysUtils, Math, Variants;\n"
                                              "var I: Integer; D, X: Double; S: string; B: Boolean;\nbegin\n  %1\nend.")
                                   .arg(QString::fromUtf8(d.Body));
        EXPECT_EQ(kxstest::Run(source).toStdString(), d.Output) << d.Body;
    }
}

// Typed constants where the dialect accepts them: in routines, and sets of named
// ranges; the differential program typedconsts.pas shows them at work.
TEST(KxsDialect, TypedConstantsAreAcceptedInRoutinesAndRefusedWhenNotConstant)
{
    struct Case
    {
        const char *Source;
        const char *Output;
    };
    // Typed constants inside a routine keep their value between calls: P's N doubles to 2, 4 and 8
    // across three calls, while Q's Tag stays separate from P's. In the first case, Few counts 2
    // and Pair[2] counts 3. A constant set from a variable is refused when the program compiles. A
    // set can hold elements only up to 63, so 'a'..'z' are out of range.
    const Case cases[] = {
        {"type TOpt = (oA, oB, oC, oD);\nTOpts = set of TOpt;\n"
         "function Count(O: TOpts): Integer;\nvar X: TOpt;\nbegin\n  Result := 0;\n"
         "  for X := oA to oD do if X in O then Inc(Result);\nend;\n"
         "procedure Show;\nconst All: TOpts = [oA..oD]; Few: TOpts = [oB] + [oC..oC]; None: TOpts = [];\n"
         "  Pair: array[1..2] of TOpts = ([oA], [oB..oD]);\n"
         "begin\n  WriteLn(Count(All), Count(Few), Count(None), Count(Pair[2]));\nend;\n"
         "begin\n  Show;\nend.",
         "4203\n"},
        {"procedure P;\nconst Tag: string = 'P1'; N: Integer = 1;\nbegin\n  N := N * 2;\n  WriteLn(Tag, N);\nend;\n"
         "procedure Q;\nconst Tag: string = 'Q';\nbegin\n  WriteLn(Tag);\nend;\n"
         "begin\n  P; P; Q; P;\nend.",
         "P12\nP14\nQ\nP18\n"},
        {"procedure P;\nvar I: Integer;\nconst Limit: Integer = I;\nbegin\nend;\nbegin\nend.",
         "ERROR: test.pas:3:24: Constant expression expected"},
        {"type TChars = set of Char;\nconst Letters: TChars = ['a'..'z'];\nbegin\nend.",
         "ERROR: test.pas:2:26: Set element out of range 0..63"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kxstest::Run(QString::fromUtf8(c.Source)).toStdString(), c.Output) << c.Source;
}

// Compiles and runs a program with one TDateTime variable on the engine it is given, collecting
// every output text through the setOutput callback. Reusing an engine across calls shows what that
// engine keeps between compiles.
QString RunWith(kxs::Engine &engine, const QString &body)
{
    QString out;
    engine.setOutput([&](const QString &text) { out += text; });
    engine.setSource(QStringLiteral("program P;\nvar D: TDateTime;\nbegin\n  %1\nend.").arg(body),
                     QStringLiteral("test.pas"));
    engine.runMain();
    return out;
}

TEST(KxsDialect, FormatSettingsBelongToTheirEngineAndStartFromTheProgramsAtEveryCompile)
{
    // Restores the process-wide format settings when the test ends, since the test changes them.
    kx::FormatSettingsGuard restore;
    kx::FormatSettings().DecimalSeparator = u'.';
    kx::FormatSettings().DateSeparator = u'/';
    kx::FormatSettings().ShortDateFormat = QStringLiteral("d/m/yyyy");
    // A copy of the program's settings, compared later to show the script did not change them.
    const kx::TFormatSettings program = kx::FormatSettings();

    kxs::Engine changing, other;
    const QString change =
        QStringLiteral("FormatSettings.DecimalSeparator := ',';\n"
                       "FormatSettings.ShortDateFormat := 'yyyy-mm-dd';\n"
                       "D := EncodeDate(2024, 3, 5);\n"
                       "WriteLn(FloatToStr(2.5), ' ', DateToStr(D), ' ', FloatToStr(StrToFloat('0,5')));");
    // Inside the script, the changed separator applies to both FloatToStr and StrToFloat, and the
    // changed ShortDateFormat applies to DateToStr.
    EXPECT_EQ(RunWith(changing, change).toStdString(), "2,5 2024-03-05 0,5\n");
    // Neither the program's settings nor another engine saw the change.
    EXPECT_EQ(kx::FormatSettings(), program);
    const QString show =
        QStringLiteral("D := EncodeDate(2024, 3, 5);\nWriteLn(FloatToStr(2.5), ' ', DateToStr(D), ' ', "
                       "FormatSettings.DecimalSeparator, FormatSettings.ThousandSeparator);");
    // A second engine shows the program's own settings: '.' as decimal separator, ',' for
    // thousands, and dates as d/m/yyyy.
    EXPECT_EQ(RunWith(other, show).toStdString(), "2.5 5/3/2024 .,\n");
    // The next compile starts from the program's settings of that moment.
    kx::FormatSettings().DecimalSeparator = u',';
    // Recompiling the engine whose script made changes drops them and takes the program's current
    // settings: ',' as decimal separator and '.' for thousands, with the date format back to
    // d/m/yyyy.
    EXPECT_EQ(RunWith(changing, show).toStdString(), "2,5 5/3/2024 ,.\n");
}

TEST(KxsDialect, AFormatCannotAskForAHugeText)
{
    struct Case
    {
        const char *Expression;
        const char *Output;
    };
    // Widths and precisions end at 100,000 places, floats at 18 decimals and 17
    // significant digits, whether written in the format or taken with "*".
    const Case cases[] = {
        {"Length(Format('%*s', [2000000000, 'a']))", "100000"},
        {"Length(Format('%-*d|', [9000000000000, 5]))", "100001"},
        {"Length(Format('%2000000000s', ['a']))", "100000"},
        {"Format('[%*s]', [-5, 'a'])", "[a]"},
        {"Length(Format('%.*d', [2000000000, 5]))", "100000"},
        {"Format('%.*f', [2000000000, 1.5])", "1.500000000000000000"},
        {"Format('%.*e', [2000000000, 1.5])", "1.5000000000000000E+000"},
        {"Format('%.100000e', [-2.5])", "-2.5000000000000000E+000"},
    };
    // Each expression is printed with WriteLn, so the expected text gains one "\n".
    for (const Case &c : cases) {
        const QString source =
            QStringLiteral("program P;\nbegin\n  WriteLn(%1);\nend.").arg(QString::fromUtf8(c.Expression));
        EXPECT_EQ(kxstest::Run(source).toStdString(), std::string(c.Output) + "\n") << c.Expression;
    }
}

} // namespace
