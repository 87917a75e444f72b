#pragma once
// Texts of the dashboard tables that must fit a cell: a cell is only as wide as the
// screen over the line allows, so a text is tried at its size and up to four points
// smaller, then in shorter forms, and left out rather than drawn over its neighbours.
#include "core/platform/KxTypes.h"

#include <QString>
#include <optional>

class TZelGraphics;

namespace KXDashboardText {

// The most points a text is made smaller to fit.
inline constexpr int MaxShrinkPoints = 4;

// Sets `font` with `style` at its size minus `firstStep`, then each point smaller down
// to its size minus MaxShrinkPoints, until `text` is narrower than `width`. True when
// it fits; the font is left at the last size tried either way.
bool ShrinkToFit(TZelGraphics &g, const TFontSpec &font, TFontStyles style, int firstStep, const QString &text,
                 float width);

// A percentage as a cell shows it: "77.8%" at the font's size or up to four points
// smaller; else "78%", else "78" at the smallest of those sizes. Nothing when even
// the last form is not narrower than `width`; otherwise the font is left at the size
// the text is to be drawn with.
std::optional<QString> FitPercentText(TZelGraphics &g, const TFontSpec &font, double percent, float width);
// The width a cell `width` wide leaves its text: a margin on either side keeps the
// text off the cell's border lines (at least 1 unit a side, 4% of the cell in a wide
// one).
float TextRoom(float width);

// "77.8%": the percentage with one decimal and the percent sign.
QString PercentText(double percent);

} // namespace KXDashboardText
