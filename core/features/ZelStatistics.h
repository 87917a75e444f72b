#pragma once
// Statistics of measured values: status bits against tolerance, warning, mask and
// reasonable limits; standard deviation, process capability and linear trend;
// the colours and captions that pages use for them; a chart's value range.
// A missing number is NaN throughout; limits that are NaN do not apply.
#include "core/common/KXConst.h"
#include "core/platform/KxTypes.h"

#include <QString>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace ZelStatistics {

// --- status bits of a measured value ------------------------------------------------
inline constexpr uint32_t asMissing = 0x0001;     // no valid value
inline constexpr uint32_t asNoTolerance = 0x0004; // both tolerance limits missing
inline constexpr uint32_t asInTolerance = 0x0020; // OK
inline constexpr uint32_t asOutsideWarning = 0x0040;
inline constexpr uint32_t asOutsideTolerance = 0x0100; // NOK
inline constexpr uint32_t asOutsideMask = 0x0400;
inline constexpr uint32_t asUnreasonable = 0x0800;

// Where the value lies against the limit pairs. Comparisons are strict: a value
// equal to a limit is inside. A missing value gets only asMissing and possibly
// asNoTolerance.
uint32_t ActualStatus(double value, double upperReasonable, double upperMask, double upperTolerance,
                      double upperWarning, double lowerWarning, double lowerTolerance, double lowerMask,
                      double lowerReasonable);

inline bool IsReasonableStatus(uint32_t status) { return (status & asUnreasonable) == 0; }
// OK and NOK are exactly the tolerance bits; a value outside the warning limits
// is OK or NOK by its tolerance like any other.
inline bool IsOKStatus(uint32_t status) { return (status & asInTolerance) != 0; }
inline bool IsNOKStatus(uint32_t status) { return (status & asOutsideTolerance) != 0; }

// --- figures -------------------------------------------------------------------------------
// Sample standard deviation from a count, sum of squares and sum: NaN unless both
// sums are valid and N >= 1; 0 for one value. Loses all precision when the values
// are large against their spread; TStableMoments does not.
double CalcStdDev(int N, double SumSqr, double Sum);
// (USL - LSL) / 6S; NaN unless S > 0 and both limits are valid.
double CalcCp(double S, double LSL, double USL);
// The distance of the mean to the nearer valid limit over 3S (one-sided with one
// limit); NaN without limits or with S = 0.
double CalcCpk(double S, double LSL, double USL, double Mean);

// Least-squares line through (i, Y_i) for positions i = 1..n, from the sum of
// the Y and the position-weighted sum of i*Y_i. NaN for n < 2.
double CalcTrendSlope(int n, double sumIY, double sumY);
// NaN when sumY or the slope is not valid or n <= 0.
double CalcTrendIntercept(int n, double sumY, double slope);

// Sums of one series of values, taken as deviations from its first value, for a
// standard deviation and trend that stay exact when the values are large against
// their spread (the shift removes the common magnitude before anything is squared).
//
// With `decimals` >= 0 the values are known to be rounded to that many places, so
// the deviation between two of them is a whole number of decimal steps. A deviation
// that lies within rounding error of that grid is taken as the grid value: this
// removes the binary representation error of the decimal inputs, which would
// otherwise limit the result to about eight digits for values near 10^7. Values
// that are not on the grid are used as they are.
class TStableMoments
{
public:
    explicit TStableMoments(int decimals = -1);

    // Inline: a rebuild calls this once per value.
    void Add(double value)
    {
        if (m_count == 0)
            m_shift = value;
        const double d = Deviation(value);
        ++m_count;
        m_sumD += d;
        m_sumDD += d * d;
        m_sumID += m_count * d;
    }

    int Count() const { return m_count; }
    // Sample standard deviation: NaN for no value, 0 for one.
    double StdDev() const;
    // Slope and intercept of the least-squares line over positions 1..Count.
    double TrendSlope() const;
    double TrendIntercept() const;

private:
    double Deviation(double value) const
    {
        const double d = value - m_shift;
        if (m_gridScale == 0)
            return d;
        const double onGrid = std::nearbyint(d * m_gridScale) / m_gridScale;
        // Both values and their difference carry at most a few units in the last
        // place of the larger magnitude; anything further off is not on the grid.
        const double roundingError = 4 * DBL_EPSILON * std::max(std::fabs(value), std::fabs(m_shift));
        return std::fabs(onGrid - d) <= roundingError ? onGrid : d;
    }

    double m_gridScale = 0; // 10^decimals, 0 when the values have no known grid
    int m_count = 0;
    double m_shift = 0;
    double m_sumD = 0;  // sum of deviations
    double m_sumDD = 0; // sum of squared deviations
    double m_sumID = 0; // sum of position times deviation
};

// The larger / smaller of two numbers when both are valid, the valid one when only
// one is, A when neither is.
double MaxValid(double A, double B);
double MinValid(double A, double B);

// The value range of a chart. Mode's low four bits choose how far the range
// reaches beyond the nominal value (2: twice the tolerance, 3: three times, else
// once); bit $10 widens it to the actual values. Returns true when both ends are valid.
bool CalcChartScale(int Mode, int Decimals, double Nominal, double LSL, double USL, double ActualMin, double ActualMax,
                    double &Min, double &Max);

// --- colours --------------------------------------------------------------------------------
// Grey when missing, magenta outside the reasonable or mask limits, red outside
// tolerance, yellow outside the warning limits, else green.
TColor ValueColor(double value, double upperReasonable, double upperMask, double upperTolerance, double upperWarning,
                  double lowerWarning, double lowerTolerance, double lowerMask, double lowerReasonable);
// Grey when missing, red outside a valid limit, else `Default`.
TColor ToleranceColor(TColor Default, double LSL, double USL, double value);

TColor OKCellColor(TKXCellColorMode Mode, TColor Default);
TColor NOKCellColor(TKXCellColorMode Mode, TColor Default);
TColor OKFontColor(TKXCellColorMode Mode, TColor Default);
TColor NOKFontColor(TKXCellColorMode Mode, TColor Default);
// Background of a cell: the NOK colour when the status has the NOK bit, the OK
// colour when it is exactly "in tolerance", else `Default`.
TColor StopLightColor(uint32_t Status, TKXCellColorMode OKColorMode, TKXCellColorMode NOKColorMode, TColor Default);
// Text of a cell: the OK or NOK colour only for a status that is exactly "in
// tolerance" or exactly "outside tolerance", else `Default`.
TColor StopLightFontColor(uint32_t Status, TKXCellColorMode OKColorMode, TKXCellColorMode NOKColorMode, TColor Default);

// --- captions -------------------------------------------------------------------------------
QString StatResultCaption(TStatResult Result, bool Short);

} // namespace ZelStatistics
