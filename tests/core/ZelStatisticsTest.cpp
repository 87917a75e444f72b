/*
 * Unit tests for the ZelStatistics functions that turn a measured value and its limit pairs into
 * status bits and colours, compute standard deviation, Cp, Cpk and linear trend from running sums,
 * pick chart scales, and name statistic results. Most tests are tables of cases run through one
 * loop, so a failing row is identified by SCOPED_TRACE or a streamed label. TStableMoments is
 * checked against the plain sum-of-squares formula on ordinary data. The NIST NumAcc sets, run
 * through TChar and TStableMoments, show where that plain formula breaks down. The caption test
 * sets the current language to English first because the expected strings are English.
 */
#include "core/features/ZelStatistics.h"

#include "core/features/KXFeature.h"
#include "core/common/ZelLang.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace ZelStatistics;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Matches NaN with NaN, numbers within a relative tolerance.
void ExpectSameFigure(double expected, double actual, const char *what)
{
    // NaN is accepted only for NaN, so cases whose expected result is "no figure" still assert
    // something.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
        return;
    }
    // The tolerance is relative above magnitude 1 and absolute below it: expected 1e7 allows 1e-5,
    // expected 0.3 allows 1e-12.
    EXPECT_NEAR(expected, actual, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

// One limit set: reasonable, mask, tolerance and warning pairs.
struct Limits
{
    // Field order matters, because the constants below are brace-initialised by position as
    // lower/upper pairs, and every omitted limit stays NaN.
    double lowerReasonable = NaN, upperReasonable = NaN;
    double lowerMask = NaN, upperMask = NaN;
    double lowerTolerance = NaN, upperTolerance = NaN;
    double lowerWarning = NaN, upperWarning = NaN;
};

uint32_t StatusOf(double value, const Limits &l)
{
    // ActualStatus takes the upper limits from the outermost to the innermost, then the lower
    // limits from the innermost back out, so the two halves of each pair sit mirrored around the
    // warning pair.
    return ActualStatus(value, l.upperReasonable, l.upperMask, l.upperTolerance, l.upperWarning, l.lowerWarning,
                        l.lowerTolerance, l.lowerMask, l.lowerReasonable);
}

TColor ColorOf(double value, const Limits &l)
{
    // Same mirrored argument order as ActualStatus.
    return ValueColor(value, l.upperReasonable, l.upperMask, l.upperTolerance, l.upperWarning, l.lowerWarning,
                      l.lowerTolerance, l.lowerMask, l.lowerReasonable);
}

// Sets only lowerTolerance 3.5 and upperTolerance 4.5.
const Limits Tolerance{NaN, NaN, NaN, NaN, 3.5, 4.5};
const Limits UpperOnly{NaN, NaN, NaN, NaN, NaN, 4.5};
// Reasonable 0..10, mask 2..6, tolerance 3.5..4.5, warning 3.8..4.2, each pair nested inside the
// one before.
const Limits AllPairs{0, 10, 2, 6, 3.5, 4.5, 3.8, 4.2};

} // namespace

TEST(ZelStatistics, ActualStatusAndValueColour)
{
    struct Case
    {
        double value;
        Limits limits;
        uint32_t status;
        TColor color;
    };
    // Traced with AllPairs: 4.3 is inside tolerance but above warning 4.2, so 0x0040 is added to
    // the in-tolerance 0x0020. At 7.0 the value is also outside the mask 2..6 and out of
    // tolerance, which gives 0x0540. At 11.0, above reasonable 10, 0x0800 is added as well, giving
    // 0x0D40.
    const Case cases[] = {
        {4.0, Tolerance, 0x0020, 0x00F000},  {4.5, Tolerance, 0x0020, 0x00F000}, // on the limit is inside
        {3.5, Tolerance, 0x0020, 0x00F000},  {4.51, Tolerance, 0x0100, 0x0000F0}, {3.49, Tolerance, 0x0100, 0x0000F0},
        {-100, UpperOnly, 0x0020, 0x00F000}, // a missing lower limit does not apply
        {4.0, Limits{}, 0x0024, 0x00F000},   // no limits at all
        {NaN, Tolerance, 0x0001, 0x808080},  {NaN, Limits{}, 0x0005, 0x808080},   {Inf, Tolerance, 0x0001, 0x808080},
        {4.1, AllPairs, 0x0020, 0x00F000},   {4.3, AllPairs, 0x0060, 0x00F0F0}, // outside warning, still OK
        {4.6, AllPairs, 0x0140, 0x0000F0},                                      // NOK and outside warning
        {7.0, AllPairs, 0x0540, 0xFF00FF},                                      // outside the mask
        {11.0, AllPairs, 0x0D40, 0xFF00FF},                                     // unreasonable
        {-1.0, AllPairs, 0x0D40, 0xFF00FF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        EXPECT_EQ(c.status, StatusOf(c.value, c.limits));
        EXPECT_EQ(c.color, ColorOf(c.value, c.limits));
    }
}

TEST(ZelStatistics, OKAndNOKAreTheToleranceBits)
{
    EXPECT_TRUE(IsOKStatus(0x0020));
    EXPECT_TRUE(IsOKStatus(0x0060));
    EXPECT_FALSE(IsOKStatus(0x0140)); // outside warning does not make a NOK value OK
    EXPECT_TRUE(IsNOKStatus(0x0140));
    EXPECT_FALSE(IsNOKStatus(0x0040));
    EXPECT_FALSE(IsOKStatus(0x0001));
    // From the table above, 0x0800 is the bit that appears only for values outside the reasonable
    // pair.
    EXPECT_TRUE(IsReasonableStatus(0x0520));
    EXPECT_FALSE(IsReasonableStatus(0x0820));
}

TEST(ZelStatistics, StdDevCpAndCpk)
{
    // {1, 2, 3, 4}: sum 10, sum of squares 30.
    const double s4 = std::sqrt(5.0 / 3.0);
    struct StdDevCase
    {
        int n;
        double sumSqr, sum, expected;
    };
    // For n = 4 the variance is (30 - 10²/4)/3 = 5/3. A single value gives 0, and an empty set or
    // a non-finite sum gives NaN. In the last row (11.999999 - 6²/3)/2 is slightly negative and is
    // expected to come out as 0 rather than NaN.
    const StdDevCase stdDevs[] = {
        {4, 30, 10, s4},  {1, 16, 4, 0},    {0, 0, 0, NaN},
        {2, NaN, 1, NaN}, {2, 1, Inf, NaN}, {3, 11.999999, 6, 0}, // rounding made the variance negative
    };
    for (const StdDevCase &c : stdDevs)
        ExpectSameFigure(c.expected, CalcStdDev(c.n, c.sumSqr, c.sum), "CalcStdDev");

    struct CapabilityCase
    {
        double s, lsl, usl, mean, cp, cpk;
    };
    // First row: Cp = (4.5 - 3.5)/(6·0.1) = 1/0.6. Cpk takes the nearer limit over 3S, min(4.5 -
    // 4.2, 4.2 - 3.5)/0.3 = 1. With one limit missing, Cpk uses the remaining one and Cp is NaN.
    const CapabilityCase capabilities[] = {
        {0.1, 3.5, 4.5, 4.2, 1000.0 / 600, 0.3 / 0.3},
        {0.1, 3.5, 4.5, 3.6, 1000.0 / 600, 0.1 / 0.3},
        {0.1, NaN, 4.5, 4.2, NaN, 0.3 / 0.3}, // only an upper limit
        {0.1, 3.5, NaN, 4.2, NaN, 0.7 / 0.3}, // only a lower limit
        {0.1, NaN, NaN, 4.2, NaN, NaN},
        {0.0, 3.5, 4.5, 4.2, NaN, NaN},
        {-0.1, 3.5, 4.5, 4.2, NaN, 0.3 / -0.3}, // Cp needs S > 0, Cpk only S != 0
        {NaN, 3.5, 4.5, 4.2, NaN, NaN},
        {0.1, 3.5, 4.5, NaN, 1000.0 / 600, NaN},
    };
    for (const CapabilityCase &c : capabilities) {
        SCOPED_TRACE(testing::Message() << "S " << c.s << " mean " << c.mean);
        ExpectSameFigure(c.cp, CalcCp(c.s, c.lsl, c.usl), "Cp");
        ExpectSameFigure(c.cpk, CalcCpk(c.s, c.lsl, c.usl, c.mean), "Cpk");
    }
}

// The values are 5, 8, 11, 14, so Σy = 38 and Σi·y = 5 + 16 + 33 + 56 = 110. Least squares with Σi
// = 10 and Σi² = 30 gives a slope of (4·110 - 10·38)/(4·30 - 10²) = 60/20 = 3.
TEST(ZelStatistics, TrendSlopeAndIntercept)
{
    // y = 2 + 3i for i = 1..4: sum 38, position-weighted sum 110.
    ExpectSameFigure(3, CalcTrendSlope(4, 110, 38), "slope");
    // The intercept is (Σy - slope·Σi)/n = (38 - 3·10)/4 = 2.
    ExpectSameFigure(2, CalcTrendIntercept(4, 38, 3), "intercept");
    ExpectSameFigure(NaN, CalcTrendSlope(1, 5, 5), "slope of one value");
    ExpectSameFigure(NaN, CalcTrendIntercept(0, 0, 1), "intercept of nothing");
    ExpectSameFigure(NaN, CalcTrendIntercept(3, 6, NaN), "intercept without slope");

    // The same line is lifted by 1e7 to check that TStableMoments keeps the slope exact and
    // returns the intercept at the original scale.
    TStableMoments line;
    for (int i = 1; i <= 4; ++i)
        line.Add(1e7 + 2 + 3 * i);
    ExpectSameFigure(3, line.TrendSlope(), "shifted slope");
    ExpectSameFigure(1e7 + 2, line.TrendIntercept(), "shifted intercept");
}

TEST(ZelStatistics, StdDevAgreesWithThePlainFormulaOnOrdinaryData)
{
    const double values[] = {4.10, 4.23, 3.98, 4.05, 4.31, 4.12, 3.87};
    double sum = 0, sumSqr = 0;
    // The argument 2 gives the decimals grid, matching the two-decimal data; withoutGrid uses the
    // default construction.
    TStableMoments withGrid(2), withoutGrid;
    for (double v : values) {
        sum += v;
        sumSqr += v * v;
        withGrid.Add(v);
        withoutGrid.Add(v);
    }
    const double plain = CalcStdDev(7, sumSqr, sum);
    EXPECT_NEAR(plain, withGrid.StdDev(), 1e-13);
    EXPECT_NEAR(plain, withoutGrid.StdDev(), 1e-13);
}

TEST(ZelStatistics, ValuesOffTheDecimalGridAreNotSnapped)
{
    // Declared with no decimals, but the values have some: the deviations are used as they are.
    TStableMoments moments(0);
    for (double v : {4.104, 4.2, 4.33})
        moments.Add(v);
    const double sum = 4.104 + 4.2 + 4.33;
    const double sumSqr = 4.104 * 4.104 + 4.2 * 4.2 + 4.33 * 4.33;
    EXPECT_NEAR(CalcStdDev(3, sumSqr, sum), moments.StdDev(), 1e-12);
}

// The NIST StRD univariate sets NumAcc3 and NumAcc4: a centre value followed by 500
// pairs of centre - 0.1 and centre + 0.1, written as decimals; certified mean =
// centre, S = 0.1.
struct NumAccSet
{
    const char *name;
    double centre, low, high;
};

// gtest calls this to print a parameter in failure messages, so only the set name is shown.
void PrintTo(const NumAccSet &set, std::ostream *os) { *os << set.name; }

class NistNumAcc : public testing::TestWithParam<NumAccSet>
{
protected:
    // 1001 values: the centre first, then 500 low/high pairs. The mean is therefore the centre and
    // the spread comes only from the ±0.1 pairs.
    static std::vector<double> Data(const NumAccSet &set)
    {
        std::vector<double> values{set.centre};
        for (int i = 0; i < 500; ++i) {
            values.push_back(set.low);
            values.push_back(set.high);
        }
        return values;
    }
    // Number of correct significant digits against the certified value.
    static double CorrectDigits(double certified, double computed)
    {
        // An exact match would make log10 of zero infinite, so it is capped at 16 digits.
        if (computed == certified)
            return 16;
        // For example, computed 0.1000000001 against 0.1 gives a relative error of 1e-9, which is
        // 9 correct digits.
        return -std::log10(std::fabs(computed - certified) / std::fabs(certified));
    }
};

TEST_P(NistNumAcc, CertifiedStandardDeviation)
{
    const NumAccSet set = GetParam();
    const std::vector<double> data = Data(set);

    TChar c;
    // One decimal matches the data, so TChar can use its decimal grid.
    c.SetDecimals(1);
    for (int i = 0; i < static_cast<int>(data.size()); ++i)
        c.AddActual(QString::number(i), 44000 + i, data[i], QString());
    EXPECT_GE(CorrectDigits(0.1, c.S()), 9) << "S = " << c.S();
    EXPECT_GE(CorrectDigits(set.centre, c.Xbar()), 13);

    // The plain sum-of-squares formula loses the spread in the magnitude.
    const TActuals &a = c.Actuals();
    // Each square is near 1e12 (NumAcc3) or 1e14 (NumAcc4), while the true sum of squared
    // deviations is only 1000·0.01 = 10, so subtracting sum²/n leaves fewer than 3 correct digits.
    EXPECT_LT(CorrectDigits(0.1, CalcStdDev(a.ReasonableCount(), a.SumXSqr(), a.SumX())), 3);

    // Without the decimal grid the shifted sums still give what the binary values
    // themselves hold: about 9.5 digits for NumAcc3 and 8.3 for NumAcc4.
    TStableMoments raw;
    for (double v : data)
        raw.Add(v);
    EXPECT_GE(CorrectDigits(0.1, raw.StdDev()), 8) << "S = " << raw.StdDev();
}

// The lambda uses the set name as the test name suffix, giving
// StRD/NistNumAcc.CertifiedStandardDeviation/NumAcc3 and /NumAcc4.
INSTANTIATE_TEST_SUITE_P(StRD, NistNumAcc,
                         testing::Values(NumAccSet{"NumAcc3", 1000000.2, 1000000.1, 1000000.3},
                                         NumAccSet{"NumAcc4", 10000000.2, 10000000.1, 10000000.3}),
                         [](const testing::TestParamInfo<NumAccSet> &info) { return info.param.name; });

TEST(ZelStatistics, MaxValidAndMinValid)
{
    struct Case
    {
        double a, b, max, min;
    };
    // NaN and Inf both count as invalid. The valid operand wins, and when both are invalid the
    // result is NaN in these rows.
    const Case cases[] = {
        {1, 2, 2, 1}, {2, 1, 2, 1}, {NaN, 2, 2, 2}, {1, NaN, 1, 1}, {NaN, NaN, NaN, NaN}, {Inf, 3, 3, 3},
    };
    for (const Case &c : cases) {
        ExpectSameFigure(c.max, MaxValid(c.a, c.b), "MaxValid");
        ExpectSameFigure(c.min, MinValid(c.a, c.b), "MinValid");
    }
    EXPECT_TRUE(std::isinf(MaxValid(Inf, NaN))); // A when neither is valid
}

TEST(ZelStatistics, CalcChartScale)
{
    struct Case
    {
        int mode, decimals;
        double nominal, lsl, usl, actualMin, actualMax;
        bool ok;
        double min, max;
    };
    // The rows check one rule each. Mode bit 0x10 lets the actual range widen the scale. A nominal
    // with one limit, or two limits around their centre, sets the range. An upper limit alone
    // falls back to the actual values. With nothing usable the call returns false and leaves NaN.
    // Nominal and limits are rounded to the declared decimals, with halves going to the even
    // neighbour.
    const Case cases[] = {
        {2, 2, 0, -1, 1, NaN, NaN, true, -2, 2},
        {3, 2, 0, -1, 1, NaN, NaN, true, -3, 3},
        {0x12, 2, 0, -1, 1, -5, 0.5, true, -5, 2},  // bit $10 widens to the values
        {1, 2, 0, -1, 1, -5, 5, true, -1, 1},       // without it the values do not count
        {1, 2, 1, NaN, 2, NaN, NaN, true, 0.5, 2},  // nominal and upper limit
        {2, 2, 1, 0, NaN, NaN, NaN, true, -1, 1.5}, // nominal and lower limit
        {2, 2, NaN, 2, 4, NaN, NaN, true, 1, 5},    // limits around their centre
        {1, 2, NaN, NaN, NaN, 3.21, 4.56, true, 3.21, 4.56},
        {1, 2, NaN, NaN, 4, 3.21, 4.56, true, 3.21, 4.56}, // an upper limit alone applies no case
        {1, 2, NaN, NaN, NaN, NaN, NaN, false, NaN, NaN},
        {1, 1, 0.25, NaN, NaN, NaN, NaN, false, NaN, NaN},
        {1, 1, 0.25, 0, 0.5, NaN, NaN, true, 0, 0.5}, // nominal 0.25 rounds to 0.2
        {1, 0, 2.5, 1.5, 3.5, NaN, NaN, true, 2, 4},  // halves go to the even neighbour
        {1, 1, NaN, NaN, NaN, 3.25, 3.35, true, 3.2, 3.4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " nominal " << c.nominal << " limits " << c.lsl << ".."
                                        << c.usl);
        // Both outputs start at 0, so the NaN expected in the failing rows must be written by
        // CalcChartScale itself.
        double min = 0, max = 0;
        EXPECT_EQ(c.ok,
                  CalcChartScale(c.mode, c.decimals, c.nominal, c.lsl, c.usl, c.actualMin, c.actualMax, min, max));
        ExpectSameFigure(c.min, min, "Min");
        ExpectSameFigure(c.max, max, "Max");
    }
}

TEST(ZelStatistics, ToleranceAndCellColours)
{
    // A NaN value is expected to give 0x808080 whatever the limits. A value beyond either present
    // limit gives 0x0000F0. A value on a limit or with no limits keeps the passed-in colour.
    EXPECT_EQ(0x808080, ToleranceColor(0x123456, 1, 2, NaN));
    EXPECT_EQ(0x0000F0, ToleranceColor(0x123456, 1, 2, 2.1));
    EXPECT_EQ(0x0000F0, ToleranceColor(0x123456, 1, NaN, 0.9));
    EXPECT_EQ(0x123456, ToleranceColor(0x123456, 1, 2, 2));
    EXPECT_EQ(0x123456, ToleranceColor(0x123456, NaN, NaN, 100));

    const TColor def = 0x123456;
    struct Case
    {
        TKXCellColorMode mode;
        TColor okCell, nokCell, okFont, nokFont;
    };
    // Only ccmStandard returns the given default for every role; the stop-light modes return fixed
    // colours for OK and NOK cells and fonts.
    const Case cases[] = {
        {ccmStandard, def, def, def, def},
        {ccmStopLightText, 0xFFFFFF, 0xFFFFFF, 0x008000, 0x0000FF},
        {ccmStopLightBackground, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(c.okCell, OKCellColor(c.mode, def));
        EXPECT_EQ(c.nokCell, NOKCellColor(c.mode, def));
        EXPECT_EQ(c.okFont, OKFontColor(c.mode, def));
        EXPECT_EQ(c.nokFont, NOKFontColor(c.mode, def));
    }
}

TEST(ZelStatistics, StopLightColours)
{
    const TColor def = 0x123456;
    // The two modes are passed as the ok and nok arguments of StopLightColor and
    // StopLightFontColor.
    const auto ok = ccmStopLightBackground;
    const auto nok = ccmStopLightText;
    struct Case
    {
        uint32_t status;
        TColor background, text;
    };
    // Statuses with no limits (0x0024), with only the warning bit beside OK (0x0060), or invalid
    // (0x0001) fall back to the default colour for both background and text.
    const Case cases[] = {
        {0x0020, 0x00FF00, 0x000000}, {0x0100, 0xFFFFFF, 0x0000FF},
        {0x0900, 0xFFFFFF, def}, // NOK and unreasonable: background by bit, text by whole status
        {0x0140, 0xFFFFFF, def},      {0x0024, def, def}, // no limits
        {0x0060, def, def},           {0x0001, def, def},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(c.background, StopLightColor(c.status, ok, nok, def));
        EXPECT_EQ(c.text, StopLightFontColor(c.status, ok, nok, def));
    }
}

TEST(ZelStatistics, StatResultCaptions)
{
    // The expected captions are English literals, so the language must be set before
    // StatResultCaption is called.
    ZelLang::SetCurrentLanguage(ZelLang::LangEnglish);
    struct Case
    {
        TStatResult result;
        const char *longCaption;
        const char *shortCaption;
    };
    // The short form differs only for Range, StdDev, the percentages and the last value or
    // deviation. An enum value outside the list, such as 99, is expected to give "Unknown" in both
    // forms.
    const Case cases[] = {
        {statNone, "", ""},
        {statXBar, "Xbar", "Xbar"},
        {statMin, "Min", "Min"},
        {statMax, "Max", "Max"},
        {statRange, "Range", "R"},
        {statStdDev, "StdDev", "S"},
        {statCp, "Cp", "Cp"},
        {statCpk, "Cpk", "Cpk"},
        {statMeff, "M(eff)", "M(eff)"},
        {statOKPercent, "OK [%]", "OK"},
        {statNOKPercent, "NOK [%]", "NOK"},
        {statLastActual, "Actual Value", "Act."},
        {statLastDeviation, "Deviation", "Dev."},
        {charGage, "Gage", "Gage"},
        {static_cast<TStatResult>(99), "Unknown", "Unknown"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QString::fromLatin1(c.longCaption), StatResultCaption(c.result, false)) << c.result;
        EXPECT_EQ(QString::fromLatin1(c.shortCaption), StatResultCaption(c.result, true)) << c.result;
    }
}
