/*
 * Converts colours between RGB and an integer hue, luminance and saturation triple on the scale
 * HLSMax, rounding at each division. ColorAdjustLuma uses the triple to lighten or darken a
 * colour. CaptionColorFor picks black or white text for a background.
 */
#include "app/controls/ZelGraphUtil.h"

#include <algorithm>

namespace ZelGraphUtil {

namespace {

constexpr int RGBMax = 255;
// The hue a grey gets: it has none, and the chooser shows 160.
constexpr int UndefinedHue = HLSMax * 2 / 3;

// Integer arithmetic with rounding at each division, so a colour converted there
// and back comes out as the desktop's chooser shows it.
int HueToRGB(int n1, int n2, int hue)
{
    // Callers shift the hue by at most a third of the circle, so a single wrap brings it back into
    // range.
    if (hue < 0)
        hue += HLSMax;
    if (hue > HLSMax)
        hue -= HLSMax;
    // The channel rises from n1 to n2 over the first sixth of the circle, stays at n2 up to a
    // half, falls back by two thirds, then stays at n1.
    if (hue < HLSMax / 6)
        return n1 + ((n2 - n1) * hue + HLSMax / 12) / (HLSMax / 6);
    if (hue < HLSMax / 2)
        return n2;
    if (hue < HLSMax * 2 / 3)
        return n1 + ((n2 - n1) * (HLSMax * 2 / 3 - hue) + HLSMax / 12) / (HLSMax / 6);
    return n1;
}

int ToByte(int value) { return std::clamp(value, 0, RGBMax); }

} // namespace

THLS RGBToHLS(const QColor &color)
{
    const int r = color.red();
    const int g = color.green();
    const int b = color.blue();
    const int cMax = std::max({r, g, b});
    const int cMin = std::min({r, g, b});
    THLS hls;
    // Adding RGBMax before the division rounds to the nearest value: white gives
    // (510·HLSMax+255)/510 = HLSMax.
    hls.Luminance = ((cMax + cMin) * HLSMax + RGBMax) / (2 * RGBMax);
    // A grey gets no saturation, which also keeps the spread of zero out of the divisions below.
    if (cMax == cMin) {
        hls.Saturation = 0;
        hls.Hue = UndefinedHue;
        return hls;
    }
    const int spread = cMax - cMin;
    // A grey has already returned, so neither divisor can be zero.
    if (hls.Luminance <= HLSMax / 2)
        hls.Saturation = (spread * HLSMax + (cMax + cMin) / 2) / (cMax + cMin);
    else
        hls.Saturation = (spread * HLSMax + (2 * RGBMax - cMax - cMin) / 2) / (2 * RGBMax - cMax - cMin);
    // Each delta measures how far a channel lies below the maximum, in sixths of the circle. For
    // (255,0,0) gDelta = bDelta = HLSMax/6, so the hue is 0; pure green gives HLSMax/3.
    const int rDelta = ((cMax - r) * (HLSMax / 6) + spread / 2) / spread;
    const int gDelta = ((cMax - g) * (HLSMax / 6) + spread / 2) / spread;
    const int bDelta = ((cMax - b) * (HLSMax / 6) + spread / 2) / spread;
    if (r == cMax)
        hls.Hue = bDelta - gDelta;
    else if (g == cMax)
        hls.Hue = HLSMax / 3 + rDelta - bDelta;
    else
        hls.Hue = 2 * HLSMax / 3 + gDelta - rDelta;
    if (hls.Hue < 0)
        hls.Hue += HLSMax;
    if (hls.Hue > HLSMax)
        hls.Hue -= HLSMax;
    return hls;
}

QColor HLSToRGB(const THLS &hls)
{
    const int lum = hls.Luminance;
    const int sat = hls.Saturation;
    if (sat == 0) {
        const int grey = ToByte(lum * RGBMax / HLSMax);
        return QColor(grey, grey, grey);
    }
    // magic2 is the top of the channel range and magic1 the bottom; HueToRGB moves between them.
    const int magic2 = lum <= HLSMax / 2 ? (lum * (HLSMax + sat) + HLSMax / 2) / HLSMax
                                         : lum + sat - (lum * sat + HLSMax / 2) / HLSMax;
    const int magic1 = 2 * lum - magic2;
    const auto channel = [&](int hue) {
        return ToByte((HueToRGB(magic1, magic2, hue) * RGBMax + HLSMax / 2) / HLSMax);
    };
    // Red, green and blue are read a third of the circle apart.
    return QColor(channel(hls.Hue + HLSMax / 3), channel(hls.Hue), channel(hls.Hue - HLSMax / 3));
}

QColor ColorAdjustLuma(const QColor &color, int delta)
{
    // A zero delta returns the colour untouched, skipping a round trip whose rounding could shift
    // it.
    if (delta == 0)
        return color;
    THLS hls = RGBToHLS(color);
    hls.Luminance = std::clamp(hls.Luminance + delta, 0, HLSMax);
    return HLSToRGB(hls);
}

QColor CaptionColorFor(const QColor &background)
{
    // The weighted brightness runs from 0 to 255. Backgrounds above its middle get black text.
    const double brightness = 0.299 * background.red() + 0.587 * background.green() + 0.114 * background.blue();
    return brightness > 127.5 ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace ZelGraphUtil
