/*
 * Classifies measured values and computes statistics, colours, captions and chart ranges for them,
 * with NaN as the missing value throughout. Limit checks go through Above, Below and Outside,
 * which ignore a limit that IsDoubleOK rejects, so ActualStatus and ValueColor compare values the
 * same way. The standard deviation, capability and trend functions work from sums the caller has
 * already added up. TStableMoments adds up deviations from its first value, reuses CalcTrendSlope
 * and CalcTrendIntercept, and adds the shift back only to the intercept. The stop-light functions
 * turn a status word into cell and font colours for a colour mode.
 */
#include "core/features/ZelStatistics.h"

#include "core/platform/KXLibConvert.h"
#include "core/common/ZelLang.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace ZelStatistics {

namespace {

// Every figure that cannot be computed returns this; callers test results with IsDoubleOK.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Decimal places beyond this lie below the resolution of a double.
constexpr int MaxDecimals = 15;

constexpr TColor clGrey = 0x808080;
constexpr TColor clMagenta = 0xFF00FF;
constexpr TColor clValueRed = 0x0000F0;
constexpr TColor clValueYellow = 0x00F0F0;
constexpr TColor clValueGreen = 0x00F000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clGreen = 0x008000;
constexpr TColor clRed = 0x0000FF;

using KXLib::IsDoubleOK;

// A limit that IsDoubleOK rejects sets no bound, so a side without a limit can never be exceeded:
// Above(5, NaN) is false, Above(5, 4) true, Above(4, 4) false.
bool Above(double value, double upper) { return IsDoubleOK(upper) && value > upper; }
bool Below(double value, double lower) { return IsDoubleOK(lower) && value < lower; }
bool Outside(double value, double lower, double upper) { return Above(value, upper) || Below(value, lower); }

// Built by repeated multiplication; every power up to 10^15 is exact in a double.
double PowerOfTen(int decimals)
{
    double scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    return scale;
}

// Rounds to `decimals` places with halves to the even neighbour; decimals outside
// 0..15 leave the value as it is.
double RoundHalfEven(double value, int decimals)
{
    if (!IsDoubleOK(value) || decimals < 0 || decimals > MaxDecimals)
        return value;
    const double scale = PowerOfTen(decimals);
    // A product that overflows leaves the value unrounded rather than turning it into infinity.
    const double scaled = value * scale;
    if (!IsDoubleOK(scaled))
        return value;
    // nearbyint in the default rounding mode rounds halves to even, so 0.125 at two places gives
    // 12.5, which becomes 12 and then 0.12, while 0.135 rounds up.
    return std::nearbyint(scaled) / scale;
}

} // namespace

uint32_t ActualStatus(double value, double upperReasonable, double upperMask, double upperTolerance,
                      double upperWarning, double lowerWarning, double lowerTolerance, double lowerMask,
                      double lowerReasonable)
{
    uint32_t status = 0;
    const bool valid = IsDoubleOK(value);
    if (!valid)
        status |= asMissing;
    // Set before the early return, so a missing value can still carry asNoTolerance.
    if (!IsDoubleOK(upperTolerance) && !IsDoubleOK(lowerTolerance))
        status |= asNoTolerance;
    if (!valid)
        return status;
    // A valid value gets exactly one of the OK and NOK bits; with both tolerance limits missing,
    // Outside is false and the value counts as in tolerance.
    status |= Outside(value, lowerTolerance, upperTolerance) ? asOutsideTolerance : asInTolerance;
    // The remaining bits are independent. For example, 12 against a tolerance of 9..11 and warning
    // limits of 9.5..10.5 gets asOutsideTolerance | asOutsideWarning, which is 0x140.
    if (Outside(value, lowerReasonable, upperReasonable))
        status |= asUnreasonable;
    if (Outside(value, lowerMask, upperMask))
        status |= asOutsideMask;
    if (Outside(value, lowerWarning, upperWarning))
        status |= asOutsideWarning;
    return status;
}

double CalcStdDev(int N, double SumSqr, double Sum)
{
    if (!IsDoubleOK(Sum) || !IsDoubleOK(SumSqr) || N < 1)
        return NaN;
    if (N == 1)
        return 0;
    // This is (SumSqr - Sum²/N) / (N - 1). Cancellation can leave a tiny negative number, which
    // would make sqrt NaN, so it is clamped at 0. For the values 1, 2, 3: 14 - 36/3 = 2, 2/2 = 1,
    // and the result is 1.
    const double v = std::max(0.0, SumSqr - Sum * Sum / N);
    return std::sqrt(v / (N - 1));
}

double CalcCp(double S, double LSL, double USL)
{
    if (!IsDoubleOK(S) || !IsDoubleOK(LSL) || !IsDoubleOK(USL) || S <= 0)
        return NaN;
    // For example, LSL 9, USL 11 and S 0.2 give 2 / 1.2, about 1.667.
    return (USL - LSL) / (6 * S);
}

double CalcCpk(double S, double LSL, double USL, double Mean)
{
    if (!IsDoubleOK(S) || !IsDoubleOK(Mean) || S == 0)
        return NaN;
    const bool hasLower = IsDoubleOK(LSL);
    const bool hasUpper = IsDoubleOK(USL);
    if (hasLower && hasUpper)
        return std::min(USL - Mean, Mean - LSL) / (3 * S);
    if (hasUpper)
        return (USL - Mean) / (3 * S);
    if (hasLower)
        return (Mean - LSL) / (3 * S);
    return NaN;
}

double CalcTrendSlope(int n, double sumIY, double sumY)
{
    if (n < 2)
        return NaN;
    const double dn = n;
    // Closed forms of Σi and Σi² for i = 1..n. The denominator n·Σi² − (Σi)² is positive from n =
    // 2 on.
    const double sumI = dn * (dn + 1) / 2;
    const double sumII = dn * (dn + 1) * (2 * dn + 1) / 6;
    // Worked case: Y = 1, 2, 3 gives sumIY 14, sumY 6, Σi 6 and Σi² 14, so the slope is (42 − 36)
    // / (42 − 36) = 1.
    return (dn * sumIY - sumI * sumY) / (dn * sumII - sumI * sumI);
}

double CalcTrendIntercept(int n, double sumY, double slope)
{
    if (!IsDoubleOK(sumY) || !IsDoubleOK(slope) || n <= 0)
        return NaN;
    const double dn = n;
    const double sumI = dn * (dn + 1) / 2;
    // The mean of Y minus slope times the mean position; continuing the slope example, 6/3 − 1·2 =
    // 0, so the line is y = i.
    return sumY / dn - slope * (sumI / dn);
}

TStableMoments::TStableMoments(int decimals)
    : m_gridScale(decimals >= 0 && decimals <= MaxDecimals ? PowerOfTen(decimals) : 0)
{}

double TStableMoments::StdDev() const
{
    if (m_count < 1)
        return NaN;
    if (m_count == 1)
        return 0;
    // Same formula as CalcStdDev, but on deviations from the first value, so the squares stay
    // small and the subtraction keeps its digits.
    const double v = std::max(0.0, m_sumDD - m_sumD * m_sumD / m_count);
    const double s = std::sqrt(v / (m_count - 1));
    // Sums that overflowed would give an infinite result; it becomes NaN like any other missing
    // figure.
    return IsDoubleOK(s) ? s : NaN;
}

double TStableMoments::TrendSlope() const
{
    // The shift moves every value by the same amount and so leaves the slope alone.
    return CalcTrendSlope(m_count, m_sumID, m_sumD);
}

double TStableMoments::TrendIntercept() const
{
    const double intercept = CalcTrendIntercept(m_count, m_sumD, TrendSlope());
    // The line was fitted to value − shift, so adding the shift back gives the line of the values
    // themselves.
    return IsDoubleOK(intercept) ? intercept + m_shift : NaN;
}

double MaxValid(double A, double B)
{
    if (IsDoubleOK(A) && IsDoubleOK(B))
        return std::max(A, B);
    // For example, MaxValid(NaN, 3) is 3, MaxValid(5, NaN) is 5, and with both NaN the result is
    // A, which is NaN.
    return IsDoubleOK(B) ? B : A;
}

double MinValid(double A, double B)
{
    if (IsDoubleOK(A) && IsDoubleOK(B))
        return std::min(A, B);
    return IsDoubleOK(B) ? B : A;
}

bool CalcChartScale(int Mode, int Decimals, double Nominal, double LSL, double USL, double ActualMin, double ActualMax,
                    double &Min, double &Max)
{
    // Both outputs start as NaN, so a path that finds nothing returns false with NaN ends.
    Min = NaN;
    Max = NaN;
    // The limits are rounded to the displayed decimals before the range is derived from them.
    Nominal = RoundHalfEven(Nominal, Decimals);
    LSL = RoundHalfEven(LSL, Decimals);
    USL = RoundHalfEven(USL, Decimals);

    const int reach = Mode & 0x0F;
    const double f = reach == 2 ? 2 : reach == 3 ? 3 : 1;
    const bool hasNominal = IsDoubleOK(Nominal);
    const bool hasLower = IsDoubleOK(LSL);
    const bool hasUpper = IsDoubleOK(USL);

    bool fromLimits = true;
    if (hasNominal && hasLower && hasUpper) {
        // For example, nominal 10 with limits 9..11 and Mode 2 gives Max 12 and Min 8.
        Max = Nominal + f * (USL - Nominal);
        Min = Nominal + f * (LSL - Nominal);
    } else if (hasLower && hasUpper) {
        const double centre = (LSL + USL) / 2;
        Max = centre + f * (USL - centre);
        Min = centre + f * (LSL - centre);
    } else if (hasNominal && hasUpper) {
        Max = Nominal + f * (USL - Nominal);
        // The side without a limit gets a fixed 0.5 beyond the nominal.
        Min = Nominal - 0.5;
    } else if (hasNominal && hasLower) {
        Max = Nominal + 0.5;
        Min = Nominal + f * (LSL - Nominal);
    } else {
        fromLimits = false;
    }
    if ((Mode & 0x10) != 0 || !fromLimits) {
        // Widening also applies when no limit pair exists; an actual that is NaN leaves the range
        // from the limits as it is.
        Max = MaxValid(ActualMax, Max);
        Min = MinValid(ActualMin, Min);
    }
    Min = RoundHalfEven(Min, Decimals);
    Max = RoundHalfEven(Max, Decimals);
    return IsDoubleOK(Min) && IsDoubleOK(Max);
}

TColor ValueColor(double value, double upperReasonable, double upperMask, double upperTolerance, double upperWarning,
                  double lowerWarning, double lowerTolerance, double lowerMask, double lowerReasonable)
{
    if (!IsDoubleOK(value))
        return clGrey;
    // The order of the checks sets precedence: reasonable and mask limits beat tolerance, and
    // tolerance beats warning.
    if (Outside(value, lowerReasonable, upperReasonable) || Outside(value, lowerMask, upperMask))
        return clMagenta;
    if (Outside(value, lowerTolerance, upperTolerance))
        return clValueRed;
    if (Outside(value, lowerWarning, upperWarning))
        return clValueYellow;
    return clValueGreen;
}

TColor ToleranceColor(TColor Default, double LSL, double USL, double value)
{
    if (!IsDoubleOK(value))
        return clGrey;
    return Outside(value, LSL, USL) ? clValueRed : Default;
}

TColor OKCellColor(TKXCellColorMode Mode, TColor Default)
{
    switch (Mode) {
    case ccmStopLightText: return clWhite;
    case ccmStopLightBackground: return clLime;
    default: return Default;
    }
}

TColor NOKCellColor(TKXCellColorMode Mode, TColor Default)
{
    switch (Mode) {
    case ccmStopLightText: return clWhite;
    case ccmStopLightBackground: return clRed;
    default: return Default;
    }
}

TColor OKFontColor(TKXCellColorMode Mode, TColor Default)
{
    switch (Mode) {
    case ccmStopLightText: return clGreen;
    case ccmStopLightBackground: return clBlack;
    default: return Default;
    }
}

TColor NOKFontColor(TKXCellColorMode Mode, TColor Default)
{
    switch (Mode) {
    case ccmStopLightText: return clRed;
    case ccmStopLightBackground: return clWhite;
    default: return Default;
    }
}

TColor StopLightColor(uint32_t Status, TKXCellColorMode OKColorMode, TKXCellColorMode NOKColorMode, TColor Default)
{
    // NOK is tested by its bit, but OK needs the status to equal asInTolerance exactly. So 0x60,
    // which is in tolerance but outside the warning limits, gets Default.
    if (IsNOKStatus(Status))
        return NOKCellColor(NOKColorMode, Default);
    if (Status == asInTolerance)
        return OKCellColor(OKColorMode, Default);
    return Default;
}

TColor StopLightFontColor(uint32_t Status, TKXCellColorMode OKColorMode, TKXCellColorMode NOKColorMode, TColor Default)
{
    if (Status == asInTolerance)
        return OKFontColor(OKColorMode, Default);
    // Both tests compare for equality, so 0x140 gets the NOK background from StopLightColor but
    // the Default font colour here.
    if (Status == asOutsideTolerance)
        return NOKFontColor(NOKColorMode, Default);
    return Default;
}

QString StatResultCaption(TStatResult Result, bool Short)
{
    using ZelLang::LangText;
    // Short picks the compact form; Cp and Cpk are fixed text, and any value the switch does not
    // return for falls through to LangText(170).
    switch (Result) {
    case statNone: return QString();
    case statXBar: return LangText(Short ? 172 : 171);
    case statMin: return LangText(173);
    case statMax: return LangText(174);
    case statRange: return Short ? QStringLiteral("R") : LangText(176);
    case statStdDev: return Short ? QStringLiteral("S") : LangText(175);
    case statCp: return QStringLiteral("Cp");
    case statCpk: return QStringLiteral("Cpk");
    case statMeff: return LangText(313);
    case statOKPercent: return Short ? LangText(344) : LangText(344) + QStringLiteral(" [%]");
    case statNOKPercent: return Short ? LangText(312) : LangText(312) + QStringLiteral(" [%]");
    case statLastActual: return LangText(Short ? 341 : 268);
    case statLastDeviation: return LangText(Short ? 343 : 342);
    case charGage: return LangText(311);
    }
    return LangText(170);
}

} // namespace ZelStatistics
