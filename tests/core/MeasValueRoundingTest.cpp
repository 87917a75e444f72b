// Values that gauges write with more decimals than the characteristic holds are
// rounded on their decimal digits, halves away from zero, as an engineer rounds the
// printed number. The statistics over such values must be the ones anyone computes
// from the rounded texts: here the expected figures come from exact integer
// arithmetic on those texts, with no floating point until the final comparison.
#include "core/features/KXFeature.h"
#include "core/measurements/KXMeasFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Int = __int128;
using UInt = unsigned __int128;

constexpr int kDecimals = 2;       // the characteristic's decimals
constexpr int kStepsPerUnit = 100; // 10^kDecimals

// A figure known as an integer times 10^-Exponent (the integer truncated, with at
// least 15 significant digits unless the figure is exactly representable).
struct ScaledFigure
{
    Int Mantissa = 0;
    int Exponent = 0;
};

// floor(num * 10^digits / den) for num >= 0, den > 0, by long division so that nothing
// overflows while the result fits.
UInt ScaledQuotient(UInt num, UInt den, int digits)
{
    UInt quotient = num / den;
    UInt rest = num % den;
    for (int i = 0; i < digits; ++i) {
        rest *= 10;
        quotient = quotient * 10 + rest / den;
        rest %= den;
    }
    return quotient;
}

UInt IntegerSqrt(UInt n)
{
    UInt root = 0;
    UInt bit = UInt(1) << 126;
    while (bit > n)
        bit >>= 2;
    while (bit != 0) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

// sign * sqrt(num / den), num >= 0, to 2 * `half` decimal places under the root.
ScaledFigure SignedSqrt(int sign, UInt num, UInt den, int half)
{
    return {sign * Int(IntegerSqrt(ScaledQuotient(num, den, 2 * half))), half};
}

ScaledFigure Quotient(Int num, Int den, int digits)
{
    const int sign = (num < 0) != (den < 0) ? -1 : 1;
    const UInt n = UInt(num < 0 ? -num : num);
    const UInt d = UInt(den < 0 ? -den : den);
    return {sign * Int(ScaledQuotient(n, d, digits)), digits};
}

// The comparison is the one place where floating point enters the expected side.
void ExpectFigure(const char *name, const ScaledFigure &expected, double actual)
{
    long double scale = 1;
    for (int i = 0; i < expected.Exponent; ++i)
        scale *= 10;
    const long double value = static_cast<long double>(expected.Mantissa) / scale;
    EXPECT_NEAR(actual, double(value), std::fabs(double(value)) * 1e-12 + 1e-300) << name;
}

// A value written with one decimal more than the characteristic: thousandths.
QString ThousandthsText(Int thousandths, QChar mark)
{
    const bool negative = thousandths < 0;
    const long long magnitude = static_cast<long long>(negative ? -thousandths : thousandths);
    return QStringLiteral("%1%2%3%4")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 1000)
        .arg(mark)
        .arg(magnitude % 1000, 3, 10, QChar(u'0'));
}

// Thousandths to hundredths on the decimal digits, halves away from zero.
Int RoundedSteps(Int thousandths)
{
    const Int magnitude = thousandths < 0 ? -thousandths : thousandths;
    const Int steps = (magnitude + 5) / 10;
    return thousandths < 0 ? -steps : steps;
}

struct CharCase
{
    const char *Label;
    int Center;     // thousandths
    int Spread;     // thousandths either side
    Int LowerLimit; // hundredths
    Int UpperLimit; // hundredths
};

} // namespace

TEST(MeasValueRounding, StatisticsMatchExactArithmeticOnTheRoundedTexts)
{
    // A gap far from zero, and a flush around zero where a one-step bias in the
    // halves shows most in the mean.
    const CharCase chars[] = {
        {"Gap", 4165, 900, 350, 500},
        {"Flush", 3, 600, -50, 50},
    };
    const QStringList columns = {"GROUPNAME", "POINTNAME", "LABEL", "VALUE"};
    TKXMeasFileReader reader;
    reader.SetColumns(columns);
    reader.SetFieldSeparator(u';');

    std::mt19937 random(24);
    for (const CharCase &cc : chars) {
        SCOPED_TRACE(cc.Label);
        TFeatureList points;
        TChar *c = points.NewFeature("Door", "Front", "P1")->Chars().NewChar(cc.Label);
        c->SetDecimals(kDecimals);
        c->KX().SetMin_Value(double(cc.LowerLimit) / kStepsPerUnit);
        c->KX().SetMax_Value(double(cc.UpperLimit) / kStepsPerUnit);

        std::uniform_int_distribution<int> offset(-cc.Spread, cc.Spread);
        std::vector<Int> steps;
        const int count = 2000;
        for (int i = 0; i < count; ++i) {
            Int thousandths = cc.Center + offset(random);
            if (i % 2 == 0) // every other value ends exactly on a half
                thousandths = thousandths / 10 * 10 + (thousandths < 0 ? -5 : 5);
            const QChar mark = i % 3 == 0 ? u',' : u'.';
            const QString line = QStringLiteral("Front;P1;%1;%2").arg(cc.Label, ThousandthsText(thousandths, mark));
            const TKXMeasFileRef file{QStringLiteral("Door_%1.txt").arg(i), QStringLiteral("Door_%1.txt").arg(i),
                                      "Door", 44000.0 + i};
            ASSERT_EQ(1, reader.ReadValuesFromText(line, file, points).ValuesAdded) << line.toStdString();
            steps.push_back(RoundedSteps(thousandths));
        }

        // Expected figures, in hundredths and exact integers.
        const Int n = Int(steps.size());
        Int sum = 0;
        Int sumSquares = 0;
        for (Int s : steps) {
            sum += s;
            sumSquares += s * s;
        }
        const Int minStep = *std::min_element(steps.begin(), steps.end());
        const Int maxStep = *std::max_element(steps.begin(), steps.end());
        // S^2 = (n*sum(x^2) - sum(x)^2) / (n (n - 1)), in hundredths squared.
        const Int varianceNum = n * sumSquares - sum * sum;
        const Int varianceDen = n * (n - 1) * kStepsPerUnit * kStepsPerUnit;
        const Int span = cc.UpperLimit - cc.LowerLimit;
        // Cp = span / (6 S): Cp^2 = span^2 * den / (36 * num), span in hundredths.
        const ScaledFigure cp =
            SignedSqrt(1, UInt(span * span * varianceDen), UInt(36 * kStepsPerUnit * kStepsPerUnit * varianceNum), 18);
        // Cpk = d / (3 S) with d the mean's distance to the nearer limit:
        // d = min(U*n - sum, sum - L*n) / (100 n).
        const Int distance = std::min(cc.UpperLimit * n - sum, sum - cc.LowerLimit * n);
        const Int cpkNum = distance * distance * varianceDen;
        const Int cpkDen = 9 * n * n * kStepsPerUnit * kStepsPerUnit * varianceNum;
        const ScaledFigure cpk = SignedSqrt(distance < 0 ? -1 : 1, UInt(cpkNum), UInt(cpkDen), 18);

        int okCount = 0;
        for (Int s : steps)
            okCount += s >= cc.LowerLimit && s <= cc.UpperLimit ? 1 : 0;

        c->UpdateStats(true);
        EXPECT_EQ(count, c->Actuals().ReasonableCount());
        EXPECT_EQ(okCount, c->OKCount());
        EXPECT_EQ(count - okCount, c->NOKCount());
        ExpectFigure("min", {minStep, kDecimals}, c->Min());
        ExpectFigure("max", {maxStep, kDecimals}, c->Max());
        ExpectFigure("mean", Quotient(sum, n * kStepsPerUnit, 20), c->Xbar());
        ExpectFigure("S", SignedSqrt(1, UInt(varianceNum), UInt(varianceDen), 18), c->S());
        ExpectFigure("Cp", cp, c->Cp());
        ExpectFigure("Cpk", cpk, c->Cpk());
    }
}
