#pragma once
// The rules of the settings dialog's controls that need no window: the small up/down
// buttons, how header and footer heights read in millimetres or inches, the vertical
// scale of trend charts and how a typed number is judged before anything is committed.
#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>

namespace KXSettingsRules {

// Decimals: "-" lowers while above 0, "+" raises while below 3; a text that is no
// number counts as 0. `delta` is -1 or +1.
int StepDecimals(QStringView text, int delta);
// Number of field filters: the same within 0..5.
int StepFilterCount(QStringView text, int delta);
// Samples M of trend charts, where `allText` ("All") stands for 0: "-" turns 2 or more
// into value - 1, 1 into "All", 0 into 25; "+" turns 25 into "All", anything else
// into value + 1.
QString StepSamplesM(QStringView text, int delta, const QString &allText);

// The vertical-scale list: item = (scale and 15) - 1 (-1 for none), best fit = bit 4.
int VScaleItem(std::uint16_t scale);
bool VScaleBestFit(std::uint16_t scale);
std::uint16_t VScaleOf(int item, bool bestFit);

// A header or footer height of the page setup (layout units) as the dialog shows it:
// whole millimetres for metric stations (`measUnits` 0), inches with two decimals and
// `decimalMark` for U.S. ones (1).
QString HeightToText(int units, int measUnits, QChar decimalMark);
// The edit's text back in layout units: `def` (millimetres or inches by `measUnits`)
// when the text is empty; -1 when it is no number or negative.
int HeightFromText(QStringView text, int measUnits, QChar decimalMark, double def);

// How a typed whole number stands.
enum class TNumberState { Empty, NoNumber, OutOfRange, Ok };
struct TNumberField
{
    TNumberState State = TNumberState::Empty;
    int Value = 0;
};
// Reads a whole number (blanks around it allowed) and checks it against min..max.
TNumberField ReadWholeNumber(QStringView text, int min, int max);

// Floats as the dialog shows them: the shortest text that reads back as the same value,
// with `decimalMark`.
QString FloatToText(double value, QChar decimalMark);

} // namespace KXSettingsRules
