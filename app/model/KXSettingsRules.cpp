/*
 * Holds the settings dialog's control rules as plain functions on text and numbers. The step
 * functions read, bound and move a value by one, the vertical-scale helpers pack a list item and a
 * best-fit flag into one word, and the readers turn typed text into layout units or a judged whole
 * number.
 */
#include "app/model/KXSettingsRules.h"

#include "core/platform/KXLibConvert.h"
#include "core/common/ZelLib.h"
#include "layout/drawing/ZelGraphics.h"

#include <algorithm>

namespace KXSettingsRules {

namespace {

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

int Step(QStringView text, int delta, int maximum)
{
    // A text that is no number counts as 0, and one beyond the range is pulled inside it first:
    // "9" with maximum 5 gives 4 on "-" and stays 5 on "+". A delta that is not negative raises.
    const int value = Clamp(KXLib::StrToIntDef(text.trimmed(), 0), 0, maximum);
    if (delta < 0)
        return value > 0 ? value - 1 : value;
    return value < maximum ? value + 1 : value;
}

} // namespace

int StepDecimals(QStringView text, int delta) { return Step(text, delta, 3); }

int StepFilterCount(QStringView text, int delta) { return Step(text, delta, 5); }

QString StepSamplesM(QStringView text, int delta, const QString &allText)
{
    constexpr int Wrap = 25;
    // "All" and any negative number count as 0, so "-" from "All" wraps to "25" and "+" from "25"
    // returns to "All".
    const int value = text.trimmed() == allText ? 0 : std::max(0, KXLib::StrToIntDef(text.trimmed(), 0));
    int next;
    if (delta < 0)
        next = value >= 2 ? value - 1 : value == 1 ? 0 : Wrap;
    else
        next = value == Wrap ? 0 : value + 1;
    return next == 0 ? allText : QString::number(next);
}

// Scale 19 (16 + 3) reads as item 2 with best fit, and VScaleOf(2, true) gives 19 back; scale 0
// reads as -1.
int VScaleItem(std::uint16_t scale) { return int(scale & 15) - 1; }

bool VScaleBestFit(std::uint16_t scale) { return (scale & 16) != 0; }

std::uint16_t VScaleOf(int item, bool bestFit) { return std::uint16_t(std::max(item, 0) + 1 + (bestFit ? 16 : 0)); }

QString HeightToText(int units, int measUnits, QChar decimalMark)
{
    // Any measUnits other than 1 shows millimetres.
    if (measUnits == 1)
        return KXLib::DoubleToStr(ZelGraphics::UnitsToInch(units, ZelGraphics::LayoutPageUnit), 2, decimalMark);
    return QString::number(ZelGraphics::UnitsToMM(units, ZelGraphics::LayoutPageUnit));
}

int HeightFromText(QStringView text, int measUnits, QChar decimalMark, double def)
{
    double value = def;
    if (!text.trimmed().isEmpty()) {
        const auto read = KXLib::ReadFloat(text.trimmed(), decimalMark);
        // The limit, 39.37 inches or 1000 millimetres, is about one metre either way; beyond it
        // gives -1 too. `def` is not checked.
        if (!read || *read < 0 || *read > (measUnits == 1 ? 39.37 : 1000))
            return -1;
        value = double(*read);
    }
    return measUnits == 1 ? ZelGraphics::InchToPageUnits(float(value))
                          : ZelGraphics::MMToUnits(ZelGraphics::LayoutPageUnit, float(value));
}

TNumberField ReadWholeNumber(QStringView text, int min, int max)
{
    TNumberField field;
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return field;
    bool digits = !trimmed.isEmpty();
    // Only digits and a '-' in the first place pass, so "1.5" is NoNumber; a text that passes but
    // that ReadInteger gives no value for counts as OutOfRange.
    for (int i = 0; i < trimmed.size(); ++i)
        if (!trimmed[i].isDigit() && !(i == 0 && trimmed[i] == u'-'))
            digits = false;
    if (!digits) {
        field.State = TNumberState::NoNumber;
        return field;
    }
    const auto value = KXLib::ReadInteger(trimmed);
    if (!value || *value < min || *value > max) {
        field.State = TNumberState::OutOfRange;
        return field;
    }
    field.State = TNumberState::Ok;
    field.Value = *value;
    return field;
}

QString FloatToText(double value, QChar decimalMark)
{
    QString text = ZelLib::SysFloatToStr(value);
    text.replace(u'.', decimalMark);
    return text;
}

} // namespace KXSettingsRules
