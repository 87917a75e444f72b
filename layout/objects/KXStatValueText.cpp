/*
 * Turns one statistic result of a characteristic into a text and a colour. StatValueText picks the
 * figure for each result and passes it with its bounds to limitColor, which asks
 * ZelStatistics::ToleranceColor with black as the colour within limits; NaN goes in for a bound
 * that does not apply. Percentages come from percentText, which also hands back the number so that
 * it can be coloured.
 */
#include "layout/objects/KXStatValueText.h"

#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"

#include <cmath>
#include <limits>

namespace KXStatValueText {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr TColor Black = 0x000000;
// Cp and Cpk below this are not capable.
constexpr double MinCapability = 1.33;

TColor limitColor(double lower, double upper, double value)
{
    return ZelStatistics::ToleranceColor(Black, lower, upper, value);
}

// A share of the effective count in percent: one decimal and "%", or "100%" for
// exactly 100 in the chart's form; empty without effective values. Multiplying
// before dividing keeps whole percentages exact (29 of 50 is 58, not 57.999...).
QString percentText(int count, int effective, TStatTextForm form, double &percent)
{
    if (effective <= 0) {
        percent = NaN;
        return QString();
    }
    percent = double(count) * 100 / effective;
    if (form == TStatTextForm::TrendChart && percent == 100)
        return QStringLiteral("100%");
    return KXLib::DoubleToStr(percent, 1) + u'%';
}

} // namespace

TStatValue StatValueText(TStatResult result, const TChar &c, double lastValue, double okLimit, int decimals,
                         TStatTextForm form)
{
    const double lsl = c.KX().Min_Value();
    const double usl = c.KX().Max_Value();
    const auto figure = [decimals](double value) { return KXLib::DoubleToStr(value, decimals); };

    TStatValue v;
    // Kept by the results that assign only a text (standard deviation, effective count, gage), by
    // statRange without both limits and by any result not handled; the others replace it along
    // with the text.
    v.Color = NeutralTextColor;
    switch (result) {
    case statXBar: v = {figure(c.Xbar()), limitColor(lsl, usl, c.Xbar())}; break;
    case statMin: v = {figure(c.Min()), limitColor(lsl, usl, c.Min())}; break;
    case statMax: v = {figure(c.Max()), limitColor(lsl, usl, c.Max())}; break;
    case statRange: {
        const double range = c.Range();
        v.Text = figure(range);
        if (KXLib::IsDoubleOK(lsl) && KXLib::IsDoubleOK(usl))
            v.Color = limitColor(NaN, usl - lsl, range);
        break;
    }
    case statStdDev: v.Text = figure(c.S()); break;
    case statCp: v = {KXLib::DoubleToStr(c.Cp(), 2), limitColor(MinCapability, NaN, c.Cp())}; break;
    case statCpk: v = {KXLib::DoubleToStr(c.Cpk(), 2), limitColor(MinCapability, NaN, c.Cpk())}; break;
    case statMeff: v.Text = QString::number(c.Actuals().EffectiveCount()); break;
    case statOKPercent: {
        const int effective = c.Actuals().EffectiveCount();
        double percent;
        // With 50 effective values and 21 NOK, the OK count is 29, giving 58%.
        v.Text = percentText(effective - c.NOKCount(), effective, form, percent);
        v.Color = limitColor(okLimit, NaN, percent);
        break;
    }
    case statNOKPercent: {
        double percent;
        v.Text = percentText(c.NOKCount(), c.Actuals().EffectiveCount(), form, percent);
        // An OK limit of 80 puts the NOK bound at 20%.
        v.Color = limitColor(NaN, 100 - okLimit, percent);
        break;
    }
    case statLastActual: v = {figure(lastValue), limitColor(lsl, usl, lastValue)}; break;
    case statLastDeviation: {
        const double nominal = c.KX().Nom_Value();
        double deviation;
        if (KXLib::IsDoubleOK(nominal))
            deviation = lastValue - nominal;
        else
            deviation = form == TStatTextForm::StatsTable ? lastValue : NaN;
        // The colour judges the last value itself against the tolerance, not the deviation.
        v = {figure(deviation), limitColor(lsl, usl, lastValue)};
        break;
    }
    case charGage: v.Text = c.KX().Gage(); break;
    default: break;
    }
    return v;
}

} // namespace KXStatValueText
