#pragma once
// The text and colour of one statistic result of a characteristic, as charts and
// tables show it beside the characteristic's values. The trend chart and the
// statistics table show the same figures and differ only in a few forms, which
// TStatTextForm selects.
#include "core/common/KXConst.h"
#include "core/features/ZelStatistics.h"

#include <QString>

class TChar;

namespace KXStatValueText {

enum class TStatTextForm {
    // A percentage of exactly 100 reads "100%"; the deviation of the last value
    // needs a nominal value (empty without one).
    TrendChart,
    // Every percentage has one decimal ("100.0%"); without a nominal value the
    // deviation shows the last value itself.
    StatsTable,
};

struct TStatValue
{
    QString Text;
    TColor Color = 0;
};

// The colour a result's text starts with, and the one of figures that no limit
// judges.
inline constexpr TColor NeutralTextColor = 0x3B3B3B;

// The result `result` of `c`: figures with `decimals` decimals (Cp and Cpk with 2),
// percentages of the effective count, coloured against the characteristic's
// tolerance limits or the limit that applies (1.33 for Cp and Cpk, `okLimit` for
// the OK and NOK percentages): grey for a missing figure, red beyond its limit,
// black otherwise. `lastValue` is the value the caller counts as the last one
// (NaN for none). statNone gives an empty text.
TStatValue StatValueText(TStatResult result, const TChar &c, double lastValue, double okLimit, int decimals,
                         TStatTextForm form);

} // namespace KXStatValueText
