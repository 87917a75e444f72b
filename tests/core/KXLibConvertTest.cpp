/*
 * Tests the text and number conversions: strict integer and float grammars, token cutting, reading
 * with half-away-from-zero rounding on the decimal digits, fixed and scientific writing,
 * name=value parameter lines, quoted delimited lists with their line-break escape, and product
 * versions. Several functions read the process-wide decimal separator in kx::FormatSettings. The
 * fixture therefore sets it to '.' before each test, and its guard member restores it afterwards.
 * Table cases pair a text with the expected result, using nullopt or NaN for texts that must be
 * rejected.
 */
#include "core/platform/KXLibConvert.h"

#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace KXLib;

namespace {

// Marks results that must be NaN. Those cases are checked with isnan, because NaN never compares
// equal.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Every test starts from "." as the process-wide separator and leaves it as it was.
class KXLibConvert : public testing::Test
{
protected:
    void SetUp() override { kx::FormatSettings().DecimalSeparator = u'.'; }

private:
    // Destroyed after each test, putting the saved settings back even when a case changed the
    // separator.
    kx::FormatSettingsGuard m_restore;
};

// --- integers -----------------------------------------------------------------------

struct IntegerCase
{
    const char16_t *Text;
    // nullopt marks a text that ReadInteger must reject.
    std::optional<int32_t> Expected;
};

TEST_F(KXLibConvert, ReadIntegerFollowsTheIntegerGrammar)
{
    // Leading blanks are allowed (but not tabs), then an optional sign, then ASCII digits within
    // int32 range, with any number of leading zeros. Hex texts allow up to 8 digits and wrap as
    // unsigned 32-bit: $80000000 gives INT32_MIN, and $E5FFFFFF gives 3858759679 - 4294967296 =
    // -436207617.
    const IntegerCase cases[] = {
        {u"0", 0},
        {u"12", 12},
        {u"   12", 12},
        {u"+12", 12},
        {u"-12", -12},
        {u"0012", 12},
        {u"2147483647", 2147483647},
        {u"-2147483648", std::numeric_limits<int32_t>::min()},
        {u"000000000002147483647", 2147483647},
        {u"2147483648", std::nullopt},
        {u"-2147483649", std::nullopt},
        {u"99999999999", std::nullopt},
        {u"12 ", std::nullopt}, // nothing may follow, not even blanks
        {u"1 2", std::nullopt},
        {u"\t12", std::nullopt},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"+", std::nullopt},
        {u"--1", std::nullopt},
        {u"12.0", std::nullopt},
        {u"1e3", std::nullopt},
        {u"abc", std::nullopt},
        {u"\uFF11\uFF12", std::nullopt}, // full-width digits
        {u"\u0661\u0662", std::nullopt}, // Arabic-Indic digits
        // hexadecimal: "$", "x" or "0x", either case, up to 8 digits wrapping to 32 bits
        {u"$10", 16},
        {u"x1f", 31},
        {u"X1F", 31},
        {u"0x1F", 31},
        {u"0XaB", 171},
        {u"-$10", -16},
        {u"  +$7FFFFFFF", 2147483647},
        {u"$80000000", std::numeric_limits<int32_t>::min()},
        {u"$E5FFFFFF", -436207617},
        {u"$ffffffff", -1},
        {u"$00000001", 1},
        {u"$000000001", std::nullopt}, // 9 digits
        {u"$123456789", std::nullopt},
        {u"$", std::nullopt},
        {u"0x", std::nullopt},
        {u"$G1", std::nullopt},
        {u"$1 ", std::nullopt},
        {u"00x1", std::nullopt},
        {u"ffffffff", std::nullopt},
    };
    for (const IntegerCase &c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        EXPECT_EQ(ReadInteger(text), c.Expected) << text.toStdString();
        // StrToIntDef returns the default, 77 here, exactly where ReadInteger fails.
        EXPECT_EQ(StrToIntDef(text, 77), c.Expected.value_or(77)) << text.toStdString();
    }
}

// --- tokens -----------------------------------------------------------------------------

struct TokenCase
{
    QString Text;
    QString Separators;
    QString Stop;
    QString Token;
    QString Rest;
};

TEST_F(KXLibConvert, GetNextTokenCutsAtTheFirstStopCharacter)
{
    // The token ends at the first character that is a separator or appears in Stop, whichever
    // comes first. That character is dropped and the text after it is left. So "(12 34)" cut at
    // '(' gives an empty token.
    const TokenCase cases[] = {
        {"(12 34)", "(", "", "", "12 34)"},
        {"a.b.c", ".", "", "a", "b.c"},
        {"a;b,c", ",;", "", "a", "b,c"},
        {"a b.c", ".", " ", "a", "b.c"},
        {"abc", ".", "", "abc", ""},
        {"", ".", "", "", ""},
        {"a.", ".", "", "a", ""},
        // No stop character with a non-empty Stop: all of the text, which is emptied.
        {"abc", ".", "xy", "abc", ""},
        {"ab", ".", "wxyz", "ab", ""},
    };
    for (const TokenCase &c : cases) {
        QString s = c.Text;
        EXPECT_EQ(GetNextToken(s, c.Separators, c.Stop), c.Token) << c.Text.toStdString();
        EXPECT_EQ(s, c.Rest) << c.Text.toStdString();
    }
}

TEST_F(KXLibConvert, CuttingTokensUntilEmptyAlwaysEnds)
{
    QString s = "1.2.3";
    QStringList tokens;
    // The guard caps the loop at ten cuts, so a cut that never shortened the text would fail the
    // test instead of hanging it.
    for (int guard = 0; !s.isEmpty() && guard < 10; ++guard)
        tokens << GetNextToken(s, ".", "a longer stop text");
    EXPECT_EQ(tokens, QStringList({"1", "2", "3"}));
    EXPECT_TRUE(s.isEmpty());
}

// --- floating point ------------------------------------------------------------------------

struct FloatCase
{
    const char16_t *Text;
    char16_t Mark;
    std::optional<long double> Expected;
};

TEST_F(KXLibConvert, ReadFloatAcceptsOnlyTheStrictGrammar)
{
    // Blanks may surround the number. Then come an optional sign, digits with at most one decimal
    // mark (the caller's), and an optional exponent that has digits. Tabs, grouping, hex, inf and
    // nan are rejected. An exponent that overflows extended precision is rejected, while one that
    // underflows reads as 0.
    const FloatCase cases[] = {
        {u"1.5", u'.', 1.5L},
        {u"  -1.5  ", u'.', -1.5L},
        {u"+1.5", u'.', 1.5L},
        {u"1.", u'.', 1.0L},
        {u".5", u'.', 0.5L},
        {u"1,5", u',', 1.5L},
        {u"1e3", u'.', 1000.0L},
        {u"1.5E+2", u'.', 150.0L},
        {u"25e-1", u'.', 2.5L},
        {u"0.000", u'.', 0.0L},
        {u"1e400", u'.', 1e400L}, // finite in extended precision; StrToDouble gives NaN
        {u"1e-99999", u'.', 0.0L},
        {u"1,5", u'.', std::nullopt},
        {u"1.5", u',', std::nullopt},
        {u"1.5.2", u'.', std::nullopt},
        {u"", u'.', std::nullopt},
        {u".", u'.', std::nullopt},
        {u"-", u'.', std::nullopt},
        {u"1e", u'.', std::nullopt},
        {u"1e+", u'.', std::nullopt},
        {u"e5", u'.', std::nullopt},
        {u"\t1", u'.', std::nullopt},
        {u"1 000", u'.', std::nullopt},
        {u"1,000.5", u'.', std::nullopt},
        {u"inf", u'.', std::nullopt},
        {u"-Infinity", u'.', std::nullopt},
        {u"nan", u'.', std::nullopt},
        {u"0x1p3", u'.', std::nullopt},
        {u"1.5f", u'.', std::nullopt},
        {u"\uFF11.\uFF15", u'.', std::nullopt}, // full-width digits
        {u"1e99999", u'.', std::nullopt},
    };
    for (const FloatCase &c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        EXPECT_EQ(ReadFloat(text, c.Mark), c.Expected) << text.toStdString();
    }
}

TEST_F(KXLibConvert, ReadFloatRoundsLongTextsCorrectly)
{
    // More digits than the fast path holds, and scales beyond exact powers of ten.
    const auto many = ReadFloat(u"123456789012345678901234567890.5", u'.');
    ASSERT_TRUE(many);
    EXPECT_EQ(static_cast<double>(*many), 1.2345678901234568e29);
    const QString tiny = "0." + QString(100, u'0') + "123";
    const auto small = ReadFloat(tiny, u'.');
    ASSERT_TRUE(small);
    // A fraction with over a hundred leading zeros must still land on the double nearest
    // 1.23e-101.
    EXPECT_EQ(static_cast<double>(*small), 1.23e-101);
    EXPECT_EQ(ReadFloat(u"1.2345678e-5", u'.'), 1.2345678e-5L);
}

struct StrToDoubleCase
{
    const char16_t *Text;
    int Decimals;
    bool AutoDetect;
    char16_t GlobalSeparator;
    double Expected;
};

TEST_F(KXLibConvert, StrToDoubleReadsAndRoundsHalvesAwayFromZero)
{
    // With AutoDetect the mark is taken from the text: when both appear, '.' is chosen, so
    // "1,234.5" fails on the comma. Without it only the global separator is used. Negative
    // decimals round to tens or hundreds: "1250" at -2 gives 1300, and "1.25e2" at -1 gives 130.
    const StrToDoubleCase cases[] = {
        {u"3,14159", 2, true, u'.', 3.14},
        {u"3,14159", 2, true, u',', 3.14},
        {u"3.14159", 2, true, u',', 3.14},
        {u"1,234.5", 1, true, u'.', NaN}, // "." is chosen, the comma then fails
        {u"2.5", 0, false, u',', NaN},
        {u"2,5", 0, false, u',', 3.0},
        {u"   ", 2, false, u'.', NaN},
        {u"\t\r\n", 2, false, u'.', NaN},
        {u"", 2, false, u'.', NaN},
        {u"2.5", 0, false, u'.', 3.0},
        {u"-2.5", 0, false, u'.', -3.0},
        {u"0.125", 2, false, u'.', 0.13}, // an exact binary half
        {u"-0.125", 2, false, u'.', -0.13},
        {u"1.45", 1, false, u'.', 1.5},
        // A text rounds on its decimal digits, as the printed number does: a half is
        // a half even where the nearest binary value lies a little below it (2.675,
        // 1.005, 4.165 and 3.975 do). Deciding on that binary value instead made
        // values read from files one step low and statistics no one could reproduce.
        {u"2.675", 2, false, u'.', 2.68},
        {u"-2.675", 2, false, u'.', -2.68},
        {u"1.005", 2, false, u'.', 1.01},
        {u"8.345", 2, false, u'.', 8.35},
        {u"4.165", 2, false, u'.', 4.17},
        {u"3.975", 2, false, u'.', 3.98},
        {u"2,675", 2, false, u',', 2.68},
        {u"-2,675", 2, true, u'.', -2.68},
        {u"+2.675", 2, false, u'.', 2.68},
        {u"  4.165  ", 2, false, u'.', 4.17},
        {u"2.67499", 2, false, u'.', 2.67},
        {u"2.674999999999999999999999", 2, false, u'.', 2.67}, // beyond 19 digits
        {u"2.675000000000000000000001", 2, false, u'.', 2.68},
        {u"9.9999999999999999999995", 21, false, u'.', 10.0}, // the carry runs through
        {u"0.995", 2, false, u'.', 1.0},
        {u"-0.005", 2, false, u'.', -0.01},
        {u"0.0049", 2, false, u'.', 0.0},
        {u"0.0000000000000000000000005", 24, false, u'.', 1e-24},
        {u"123456789012345678901234.5", 0, false, u'.', 123456789012345678901235.0},
        // exponent forms round the same way
        {u"2.675e0", 2, false, u'.', 2.68},
        {u"26.75E-1", 2, false, u'.', 2.68},
        {u"0.2675e1", 2, false, u'.', 2.68},
        {u"-267.5e-2", 2, false, u'.', -2.68},
        {u"2675E-3", 2, false, u'.', 2.68},
        {u"2,675e+0", 2, true, u'.', 2.68},
        {u"1.25e2", -1, false, u'.', 130.0},
        {u"4.165", 3, false, u'.', 4.165}, // nothing to round: the nearest double
        {u"4.165", 5, false, u'.', 4.165},
        {u"1.234", 3, false, u'.', 1.234},
        {u"1.2345678", 6, false, u'.', 1.234568},
        {u"1234.5", -2, false, u'.', 1200.0},
        {u"1250", -2, false, u'.', 1300.0},
        {u"-1250", -2, false, u'.', -1300.0},
        {u"12.3456", 100000, false, u'.', 12.3456}, // decimals beyond any sense: unrounded
        {u"12.3456", -100000, false, u'.', 12.3456},
        {u"1e-30", 30, false, u'.', 1e-30},
        {u"1e308", 0, false, u'.', 1e308},
        {u"1e400", 2, false, u'.', NaN}, // no infinite "number"
        {u"-1e400", 2, false, u'.', NaN},
        {u"inf", 2, false, u'.', NaN},
        {u"nan", 2, false, u'.', NaN},
        {u"0x1p3", 2, false, u'.', NaN},
        {u"1 000", 2, false, u'.', NaN},
        {u"\uFF11\uFF12", 2, false, u'.', NaN},
    };
    for (const StrToDoubleCase &c : cases) {
        // The check after the call requires that reading, auto-detection included, leaves the
        // global separator as it found it.
        kx::FormatSettings().DecimalSeparator = c.GlobalSeparator;
        const QString text = QString::fromUtf16(c.Text);
        const double value = StrToDouble(text, c.Decimals, c.AutoDetect);
        if (std::isnan(c.Expected))
            EXPECT_TRUE(std::isnan(value)) << text.toStdString() << " gave " << value;
        else
            EXPECT_EQ(value, c.Expected) << text.toStdString() << " with " << c.Decimals;
        EXPECT_EQ(kx::FormatSettings().DecimalSeparator, QChar(c.GlobalSeparator));
    }
}

TEST_F(KXLibConvert, RoundingNeverGivesNegativeZero)
{
    // -0.001 at two decimals rounds to +0.0, not -0.0. An infinite value given to
    // RoundHalfAwayFromZero gives NaN rather than infinity.
    const double value = StrToDouble(u"-0.001", 2);
    EXPECT_EQ(value, 0.0);
    EXPECT_FALSE(std::signbit(value));
    EXPECT_TRUE(std::isnan(RoundHalfAwayFromZero(std::numeric_limits<long double>::infinity(), 2)));
}

TEST_F(KXLibConvert, ComputedValuesRoundOnTheirBinaryValueAndTextsOnTheirDigits)
{
    // The double 2.675 lies below the half; its text does not.
    EXPECT_EQ(RoundHalfAwayFromZero(2.675, 2), 2.67);
    EXPECT_EQ(StrToDouble(u"2.675", 2), 2.68);
    // ReadRoundedFloat takes the mark explicitly and rounds on the digits as StrToDouble does. The
    // wrong mark makes it NaN.
    EXPECT_EQ(ReadRoundedFloat(u"2,675", u',', 2), 2.68);
    EXPECT_EQ(RoundHalfAwayFromZero(0.125, 2), 0.13); // an exact binary half
    // Long double input rounds the same way: -2.5 at 0 decimals gives -3.
    EXPECT_EQ(RoundHalfAwayFromZero(-2.5L, 0), -3.0);
    EXPECT_TRUE(std::isnan(ReadRoundedFloat(u"2.675", u',', 2)));
}

struct DoubleToStrCase
{
    double Value;
    int Decimals;
    char16_t Separator;
    const char *Expected;
};

TEST_F(KXLibConvert, DoubleToStrWritesFixedPointFromFifteenDigits)
{
    // NaN and infinities give empty text. The value is first taken to 15 significant digits and
    // that text is rounded half away from zero. For example, the double 2.675 lies just below
    // 2.675, but its 15-digit text is 2.67500000000000, so it writes "2.68". Decimals are clamped
    // to 0..18, and an integer part beyond 15 digits switches to the E form.
    const DoubleToStrCase cases[] = {
        {NaN, 2, u'.', ""},
        {std::numeric_limits<double>::infinity(), 2, u'.', ""},
        {-std::numeric_limits<double>::infinity(), 2, u'.', ""},
        {1.5, 2, u',', "1,50"},
        {1.5, 0, u'.', "2"},
        {-1.5, 0, u'.', "-2"},
        {0.4, 0, u'.', "0"},
        // halves away from zero on the 15-digit decimal text
        {2.675, 2, u'.', "2.68"},
        {1.005, 2, u'.', "1.01"},
        {8.345, 2, u'.', "8.35"},
        {-2.675, 2, u'.', "-2.68"},
        {99.995, 2, u'.', "100.00"},
        {0.006, 2, u'.', "0.01"},
        {0.001234, 5, u'.', "0.00123"},
        {1e-20, 2, u'.', "0.00"},
        // no "-0.00"
        {-0.001, 2, u'.', "0.00"},
        {-0.0, 1, u'.', "0.0"},
        {-0.005, 2, u'.', "-0.01"},
        // decimals clamped to 0..18
        {1.5, -3, u'.', "2"},
        {1.5, 25, u'.', "1.500000000000000000"},
        {0.1, 18, u'.', "0.100000000000000000"},
        {123.0, 0, u'.', "123"},
        {123456789012345.0, 0, u'.', "123456789012345"},
        // integer parts beyond 15 digits: scientific form
        {1234567890123456.0, 2, u'.', "1.23456789012346E+15"},
        {1e20, 2, u'.', "1E+20"},
        {-2.5e100, 2, u',', "-2,5E+100"},
        {std::numeric_limits<double>::max(), 0, u'.', "1.7976931348623157E+308"},
    };
    for (const DoubleToStrCase &c : cases)
        EXPECT_EQ(DoubleToStr(c.Value, c.Decimals, c.Separator), QString(c.Expected))
            << c.Value << " with " << c.Decimals;
}

TEST_F(KXLibConvert, DoubleToStrUsesTheProcessSeparatorByDefault)
{
    kx::FormatSettings().DecimalSeparator = u',';
    // Without a separator argument the process-wide ',' is used. 1.25 is an exact half at one
    // decimal, so it becomes 1.3.
    EXPECT_EQ(DoubleToStr(1.25, 1), "1,3");
    EXPECT_EQ(DoubleToStr(1.25, 1, u'.'), "1.3");
}

TEST_F(KXLibConvert, ScientificTextReadsBackToFifteenDigits)
{
    for (double x : {1e20, -3.25e250, 1.7976931348623157e308, 1234567890123456.0}) {
        const QString text = DoubleToStr(x, 2, u'.');
        // The scientific text keeps 15 significant digits, so reading it back is only checked to
        // within a relative 1e-14.
        EXPECT_NEAR(StrToDouble(text, 2), x, std::fabs(x) * 1e-14) << text.toStdString();
    }
}

// --- truth values, signed integers, start parameters -------------------------------------------

TEST_F(KXLibConvert, OptionEnabledNeedsEveryBit)
{
    // The first argument names the required bits and the second the bits that are set. Every
    // required bit must be present, so a first argument of 0 always passes.
    EXPECT_TRUE(OptionEnabled(0, 0));
    EXPECT_TRUE(OptionEnabled(0, 5));
    EXPECT_TRUE(OptionEnabled(1, 3));
    EXPECT_TRUE(OptionEnabled(0x80000001u, 0xFFFFFFFFu));
    EXPECT_FALSE(OptionEnabled(3, 1));
    EXPECT_FALSE(OptionEnabled(4, 3));
}

TEST_F(KXLibConvert, IntToSignedStrSignsEveryNonZeroValue)
{
    // Zero has no sign, and INT32_MIN prints without overflow.
    EXPECT_EQ(IntToSignedStr(0), "0");
    EXPECT_EQ(IntToSignedStr(5), "+5");
    EXPECT_EQ(IntToSignedStr(-5), "-5");
    EXPECT_EQ(IntToSignedStr(std::numeric_limits<int32_t>::max()), "+2147483647");
    EXPECT_EQ(IntToSignedStr(std::numeric_limits<int32_t>::min()), "-2147483648");
}

TEST_F(KXLibConvert, ParamStrToBoolTakesYesNoOrANonZeroInteger)
{
    // After blanks, tabs and line breaks are trimmed, "yes" in any case is true, as is any text
    // the integer grammar reads as non-zero. "yes please", "no", 0 and unreadable text are false.
    const std::pair<const char *, bool> cases[] = {
        {" yes ", true}, {"Yes", true},  {"YES\t\r\n", true},   {"2", true},   {"-1", true},
        {"$10", true},   {" 1 ", true},  {"No", false},         {"no", false}, {"", false},
        {"0", false},    {"abc", false}, {"yes please", false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(ParamStrToBool(text), expected) << text;
}

TEST_F(KXLibConvert, StrToIntOrNameFallsBackToTheName)
{
    // Maps A4 and Letter in any case and gives 42 for anything else, so a fallback to the name is
    // visible in the result.
    const auto pageFormat = [](const QString &name) {
        const QString upper = name.toUpper();
        return upper == "A4" ? 9 : upper == "LETTER" ? 1 : 42;
    };
    EXPECT_EQ(StrToIntOrName("9", pageFormat), 9);
    // A readable integer, decimal or hex, is used as it stands; otherwise the name function
    // decides.
    EXPECT_EQ(StrToIntOrName("$101", pageFormat), 257);
    EXPECT_EQ(StrToIntOrName("A4", pageFormat), 9);
    EXPECT_EQ(StrToIntOrName("a4", pageFormat), 9);
    EXPECT_EQ(StrToIntOrName("letter", pageFormat), 1);
    EXPECT_EQ(StrToIntOrName("2147483647", pageFormat), 42); // stands for "no number"
    EXPECT_EQ(StrToIntOrName("99999999999", pageFormat), 42);
    EXPECT_EQ(StrToIntOrName("zz", pageFormat), 42);
}

struct ParamCase
{
    QString Line;
    QString Name;
    QString Expected;
};

TEST_F(KXLibConvert, GetParamValueReadsNameValueEntries)
{
    const QString tcpLine = R"(FILENAME="/data/gauge data/Door_20240501_101500.txt" SEQ=Door WARNING="Gap NOK")";
    // Names match case-insensitively in ASCII, and only as whole entry names at the start or after
    // a space; an '=' on the queried name is optional. A quoted value runs to its closing quote or
    // to the end of the line, and an unquoted value runs to the next space. A "NAME=" inside a
    // quoted value, or directly after a closing quote, is not an entry.
    const ParamCase cases[] = {
        {tcpLine, "FILENAME", "/data/gauge data/Door_20240501_101500.txt"},
        {tcpLine, "SEQ", "Door"},
        {tcpLine, "SEQ=", "Door"},
        {tcpLine, "WARNING", "Gap NOK"},
        {tcpLine, "MYSEQ", ""},
        {tcpLine, "DATA", ""},
        {"seq=x", "SEQ", "x"},
        {"Seq=MixedCase", "SEQ", "MixedCase"},
        {"MYSEQ=x", "SEQ", ""},
        {"MYSEQ=x SEQ=y", "SEQ", "y"},
        {R"(FILENAME="unclosed path)", "FILENAME", "unclosed path"},
        {"A=1   SEQ=2", "SEQ", "2"},
        {"SEQ=a\tb c", "SEQ", "a\tb"}, // only a space ends a value
        {"SEQ=", "SEQ", ""},
        {"", "SEQ", ""},
        {"stra\u00DFe=1 SEQ=\u00DFx", "SEQ", "\u00DFx"}, // no Unicode case mapping
        // Names inside an earlier quoted value are not entries.
        {R"(FILENAME="x SEQ=evil" SEQ=Door)", "SEQ", "Door"},
        {R"(FILENAME="x SEQ=evil")", "SEQ", ""},
        {R"(WARNING="a "SEQ=1)", "SEQ", ""},
    };
    for (const ParamCase &c : cases)
        EXPECT_EQ(GetParamValue(c.Line, c.Name), c.Expected) << c.Line.toStdString() << " / " << c.Name.toStdString();
}

TEST_F(KXLibConvert, GetParamValueStaysLinearOnHugeLines)
{
    // Many entries that nearly match, the last quote unbalanced: one pass, no blow-up.
    QString line;
    for (int i = 0; i < 50001; ++i)
        line += "SEQ_=\"x ";
    line += "SEQ=hidden";
    // The odd number of quotes leaves the final SEQ inside an open quoted value, so nothing is
    // found. One more quote closes it, and the entry after it counts.
    EXPECT_EQ(GetParamValue(line, "SEQ"), "");
    EXPECT_EQ(GetParamValue(line + "\" SEQ=found", "SEQ"), "found");
    // A long run of spaces before the entry must not slow the search either.
    EXPECT_EQ(GetParamValue(QString(200000, u' ') + "SEQ=found", "SEQ"), "found");
}

// --- delimited text ------------------------------------------------------------------------------

struct WriteCase
{
    QStringList Items;
    char16_t Delimiter;
    QString Expected;
};

TEST_F(KXLibConvert, ArrayToDelimitedStrQuotesOnlyWhatNeedsIt)
{
    // An item is wrapped in double quotes, with inner quotes doubled, when it holds the delimiter
    // or a quote. A single empty item is written as "", so it differs from an empty list, while
    // two empty items give just the delimiter. An item enclosed in apostrophes gets another
    // apostrophe layer with inner apostrophes doubled. An item holding the text "$D$A" is enclosed
    // in apostrophes with one apostrophe between $D and $A.
    const WriteCase cases[] = {
        {{"a;b", "x", ""}, u';', R"("a;b";x;)"},
        {{"say \"hi\"", "l1\r\nl2"}, u',', R"("say ""hi""",l1$D$Al2)"},
        {{}, u';', ""},
        {{""}, u';', R"("")"},
        {{"", ""}, u';', ";"},
        {{"  padded  ", "x"}, u';', "  padded  ;x"},
        // every line break becomes "$D$A", so no raw break reaches a file
        {{"l1\nl2"}, u';', "l1$D$Al2"},
        {{"l1\rl2"}, u';', "l1$D$Al2"},
        {{"a\r\r\nb\n"}, u';', "a$D$A$D$Ab$D$A"},
        // items enclosed in apostrophes, or holding "$D$A" text, read back unchanged
        {{"'A'"}, u';', "'''A'''"},
        {{"'it's'"}, u';', "'''it''s'''"},
        {{"''"}, u';', "''''''"},
        {{"'"}, u';', "'"},
        {{"it's"}, u';', "it's"},
        {{"cost $D$A"}, u';', "'cost $D'$A'"},
        {{"'a;b'"}, u';', R"("'''a;b'''")"},
    };
    for (const WriteCase &c : cases)
        EXPECT_EQ(ArrayToDelimitedStr(c.Items, c.Delimiter), c.Expected) << c.Expected.toStdString();
}

struct ReadCase
{
    QString Text;
    char16_t Delimiter;
    bool SkipEmpty;
    QStringList Expected;
};

TEST_F(KXLibConvert, DelimitedStrToArrayReadsFields)
{
    // Fields split on the delimiter outside double quotes, and a doubled quote inside quotes
    // becomes one quote. A stray quote stays in an unquoted field, and an unclosed quote runs to
    // the end. Only upper-case "$D$A" becomes CR LF. Apostrophe-enclosed fields lose their outer
    // apostrophes and un-double inner ones. SkipEmpty drops empty fields, a quoted empty one
    // included.
    const ReadCase cases[] = {
        {"", u';', false, {}},
        {R"("a;b";x;)", u';', false, {"a;b", "x", ""}},
        {R"("a"b,c)", u',', false, {"a", "b", "c"}},
        {"a;", u';', false, {"a", ""}},
        {"a;", u';', true, {"a"}},
        {";;", u';', false, {"", "", ""}},
        {";;", u';', true, {}},
        {R"("")", u';', false, {""}},
        {R"("")", u';', true, {}},
        {" a ; b ", u';', false, {" a ", " b "}},
        {R"("a""b")", u';', false, {"a\"b"}},
        {R"(x"y;z)", u';', false, {"x\"y", "z"}},
        {R"("unclosed;x)", u';', false, {"unclosed;x"}},
        {R"("a";)", u';', false, {"a", ""}},
        {"l1$D$Al2", u';', false, {"l1\r\nl2"}},
        {"$d$a", u';', false, {"$d$a"}},
        {"'it''s'", u',', false, {"it's"}},
        {"'$D'$A'", u',', false, {"$D$A"}},
        // texts written before apostrophe items were enclosed read as they always did
        {"'A'", u';', false, {"A"}},
        {"'it's'", u';', false, {"its"}},
        {"'l1$D$Al2'", u';', false, {"l1\r\nl2"}},
        {"'", u';', false, {"'"}},
        {"a\tb\t", u'\t', false, {"a", "b", ""}},
    };
    for (const ReadCase &c : cases) {
        // The list starts with leftover items, which shows that reading replaces its contents
        // rather than appending.
        QStringList items{"left", "over"};
        DelimitedStrToArray(c.Text, c.Delimiter, items, c.SkipEmpty);
        EXPECT_EQ(items, c.Expected) << c.Text.toStdString();
    }
}

TEST_F(KXLibConvert, ReadingReusesTheListWithoutTouchingCopies)
{
    QStringList items{"first field", "second field", "third"};
    const QStringList copy = items;
    const QString firstBefore = items[0];
    // The list shares its data with a copy, which must stay untouched, as must a string taken from
    // it before the read.
    DelimitedStrToArray(u"a;b", u';', items, false);
    EXPECT_EQ(items, QStringList({"a", "b"}));
    EXPECT_EQ(copy, QStringList({"first field", "second field", "third"}));
    EXPECT_EQ(firstBefore, "first field");
}

// What reading gives back for an item: every line break as CR LF.
QString withCrLfBreaks(QString item)
{
    // Turns CR LF and lone CR into LF first, then each LF into CR LF, so an existing CR LF is not
    // doubled.
    item.replace("\r\n", "\n").replace(u'\r', u'\n');
    return item.replace("\n", "\r\n");
}

// Writes the items and checks that no raw CR or LF reached the text. It then reads the text back
// twice: the plain read must give each item with CR LF breaks, and the SkipEmpty read must give
// the same list without its empty items.
void expectRoundTrip(const QStringList &items, QChar delimiter)
{
    QStringList expected;
    for (const QString &item : items)
        expected << withCrLfBreaks(item);
    const QString text = ArrayToDelimitedStr(items, delimiter);
    EXPECT_FALSE(text.contains(u'\r') || text.contains(u'\n')) << text.toStdString();
    QStringList read;
    DelimitedStrToArray(text, delimiter, read, false);
    EXPECT_EQ(read, expected) << "written as " << text.toStdString();
    QStringList nonEmpty;
    DelimitedStrToArray(text, delimiter, nonEmpty, true);
    expected.removeAll(QString());
    EXPECT_EQ(nonEmpty, expected) << "written as " << text.toStdString();
}

TEST_F(KXLibConvert, DelimitedTextRoundTrips)
{
    const QList<QStringList> lists = {
        {"a;b", "x", ""},
        {""},
        {"", ""},
        {"say \"hi\"", "\"", "\"\""},
        {"'A'", "'it's'", "'", "''", "it's", "'x"},
        {"l1\r\nl2", "lone\nLF", "lone\rCR", "\r\n", "\n\r"},
        {"$D$A", "'$D$A'", "$D$$D$AA", "$D\r\n$A", "$\r\nD$A"},
        {"  blanks  ", "\t", ";;;"},
    };
    // A space and an apostrophe are among the delimiters, and both also appear inside items, so
    // quoting is tested where the delimiter itself has a meaning.
    for (QChar delimiter : {u';', u',', u'\t', u'|', u' ', u'\''}) {
        for (const QStringList &items : lists)
            expectRoundTrip(items, delimiter);
    }
}

TEST_F(KXLibConvert, RandomDelimitedItemsRoundTrip)
{
    const QString pieces[] = {"a",  "b",    " ",  ";",  ",", "\t", "\"", "'",
                              "''", "\r\n", "\n", "\r", "$", "D",  "A",  "$D$A"};
    // A fixed seed makes every run produce the same 3000 lists, so a failure can be reproduced.
    std::mt19937 random(20240501);
    std::uniform_int_distribution<int> piece(0, int(std::size(pieces)) - 1);
    std::uniform_int_distribution<int> length(0, 6);
    std::uniform_int_distribution<int> count(0, 5);
    for (int round = 0; round < 3000; ++round) {
        QStringList items;
        for (int i = count(random); i > 0; --i) {
            QString item;
            for (int k = length(random); k > 0; --k)
                item += pieces[piece(random)];
            items << item;
        }
        expectRoundTrip(items, round % 2 ? u';' : u'\t');
        // Stops at the first failing round, so one fault does not flood the output with thousands
        // of messages.
        if (HasFailure())
            return;
    }
}

TEST_F(KXLibConvert, SubStringCutsWithoutQuoting)
{
    // SubString returns the field at the given index and ignores quotes, so field 1 of "\"a;b\";c"
    // is b". An index past the last field, or a negative one, gives an empty text.
    EXPECT_EQ(SubString(u"a;;b", 0, u';'), "a");
    EXPECT_EQ(SubString(u"a;;b", 1, u';'), "");
    EXPECT_EQ(SubString(u"a;;b", 2, u';'), "b");
    EXPECT_EQ(SubString(u"a;;b", 5, u';'), "");
    EXPECT_EQ(SubString(u"a;;b", -1, u';'), "");
    EXPECT_EQ(SubString(u"", 0, u';'), "");
    EXPECT_EQ(SubString(u"a;b;", 2, u';'), "");
    EXPECT_EQ(SubString(u"\"a;b\";c", 1, u';'), "b\"");
}

// --- versions ------------------------------------------------------------------------------

TEST_F(KXLibConvert, ProductVersionsReadWriteAndCompare)
{
    // Up to four dot-separated parts are read, extra ones are ignored and missing ones are 0. Each
    // part uses the integer grammar with hex allowed, so "$A" gives 10, while "a" and "3 "
    // (trailing blank) give 0.
    EXPECT_EQ(StrToProdVersion("1.2"), (TProductVersion{1, 2, 0, 0}));
    EXPECT_EQ(StrToProdVersion("5"), (TProductVersion{5, 0, 0, 0}));
    EXPECT_EQ(StrToProdVersion("1.2.3.4.5"), (TProductVersion{1, 2, 3, 4}));
    EXPECT_EQ(StrToProdVersion(""), (TProductVersion{}));
    EXPECT_EQ(StrToProdVersion("a.$A.3 .$FFFFFFFF"), (TProductVersion{0, 10, 0, 4294967295u}));

    // The fourth part is written only when it is asked for.
    EXPECT_EQ(ProdVersionToStr({3, 5, 0, 17}), "3.5.0");
    EXPECT_EQ(ProdVersionToStr({3, 5, 0, 17}, true), "3.5.0.17");
    EXPECT_EQ(ProdVersionToStr({4294967295u, 0, 0, 0}), "4294967295.0.0");
    EXPECT_EQ(StrToProdVersion(ProdVersionToStr({3, 4, 6, 0})), (TProductVersion{3, 4, 6, 0}));

    // Parts compare numerically, so 1.10 is above 1.9, and a missing part equals 0.
    EXPECT_EQ(CompareProdVersion(StrToProdVersion("1.10.0.0"), StrToProdVersion("1.9.0.0")), 1);
    EXPECT_EQ(CompareProdVersion(StrToProdVersion("1.9"), StrToProdVersion("1.10")), -1);
    EXPECT_EQ(CompareProdVersion(StrToProdVersion("1.0.0.1"), StrToProdVersion("1.0.0.2")), -1);
    EXPECT_EQ(CompareProdVersion(StrToProdVersion("3.4.6"), StrToProdVersion("3.4.6.0")), 0);
    // Parts compare as unsigned values, so 4294967295 is the largest.
    EXPECT_EQ(CompareProdVersion({4294967295u, 0, 0, 0}, {1, 0, 0, 0}), 1);
}

TEST_F(KXLibConvert, GetAppVersionKnowsOnlyTheProgramItself)
{
    // Only the running program's own file, or a link to it, gives its version. An empty or missing
    // path gives zeros, and another existing file throws EInOutError.
    EXPECT_EQ(ProgramVersion(), (TProductVersion{4, 0, 0, 0}));
    EXPECT_EQ(GetAppVersion(""), (TProductVersion{}));

    kxtest::TempDir dir;
    EXPECT_EQ(GetAppVersion(dir.file("missing.exe")), (TProductVersion{}));

    const QString self = QCoreApplication::applicationFilePath();
    EXPECT_EQ(GetAppVersion(self), ProgramVersion());
    const QString link = dir.file("link-to-self");
    ASSERT_TRUE(QFile::link(self, link));
    EXPECT_EQ(GetAppVersion(link), ProgramVersion());

    EXPECT_THROW(GetAppVersion(dir.write("other.exe", "MZ")), EInOutError);
}

} // namespace
