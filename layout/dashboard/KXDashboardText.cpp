/*
 * Fits dashboard texts into table cells by trying smaller font sizes and shorter percentage forms.
 * Each candidate is measured with the font currently set on the graphics object.
 */
#include "layout/dashboard/KXDashboardText.h"

#include "core/platform/KXLibConvert.h"
#include "layout/drawing/ZelGraphics.h"

#include <algorithm>

namespace KXDashboardText {

bool ShrinkToFit(TZelGraphics &g, const TFontSpec &font, TFontStyles style, int firstStep, const QString &text,
                 float width)
{
    for (int step = firstStep; step <= MaxShrinkPoints; ++step) {
        g.SetFont(font.Name, float(font.Size) - float(step), style); // no overflow for any size read
        if (g.GetTextWidth(text) < width)
            return true;
    }
    return false;
}

std::optional<QString> FitPercentText(TZelGraphics &g, const TFontSpec &font, double percent, float width)
{
    const QString oneDecimal = PercentText(percent);
    if (ShrinkToFit(g, font, font.Style, 0, oneDecimal, width))
        return oneDecimal;
    // Only the one-decimal form is shrunk. After it misses, the font stays at its size minus
    // MaxShrinkPoints, and the whole-number forms are measured at that size.
    const QString whole = KXLib::DoubleToStr(percent, 0);
    const QString wholeWithSign = whole + u'%';
    if (g.GetTextWidth(wholeWithSign) < width)
        return wholeWithSign;
    if (g.GetTextWidth(whole) < width)
        return whole;
    return std::nullopt;
}

// Example: width 50 leaves a margin of max(2, 4) = 4 and room 46, while width 10 leaves margin 2
// and room 8; the room is never negative.
float TextRoom(float width) { return std::max(0.0f, width - std::max(2.0f, width * 0.08f)); }

QString PercentText(double percent) { return KXLib::DoubleToStr(percent, 1) + u'%'; }

} // namespace KXDashboardText
