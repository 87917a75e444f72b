#pragma once
// Colour helpers of the window controls: lighter and darker shades of a colour
// made by moving its luminance in the hue-luminance-saturation model, and the
// caption colour that reads on a background.
//
// The luminance is on the 0..240 scale that the desktop's colour chooser shows,
// so a shift of 19 or -25 means the same here as in the chooser.
#include <QColor>

namespace ZelGraphUtil {

inline constexpr int HLSMax = 240;

struct THLS
{
    int Hue = 0;        // 0..239 (undefined hue of a grey: 160, as the chooser shows it)
    int Luminance = 0;  // 0..240
    int Saturation = 0; // 0..240
};

THLS RGBToHLS(const QColor &color);
QColor HLSToRGB(const THLS &hls);

// `color` with its luminance moved by `delta`, clamped to 0..240.
QColor ColorAdjustLuma(const QColor &color, int delta);
// A darker shade (`delta` is negative, -50 by default in the controls).
inline QColor GetShadowColor(const QColor &color, int delta = -50) { return ColorAdjustLuma(color, delta); }
// A lighter shade.
inline QColor GetHighLightColor(const QColor &color, int delta = 19) { return ColorAdjustLuma(color, delta); }

// Black on a background whose weighted brightness 0.299 R + 0.587 G + 0.114 B is
// above 127.5, white otherwise.
QColor CaptionColorFor(const QColor &background);

} // namespace ZelGraphUtil
