#pragma once
// The program's own look, "KXMSlateGray": slate-grey panels, a dark top band and the
// blue-grey selection colour, on Qt's Fusion style so it looks the same on every
// desktop.
#include <QRgb>
#include <QString>

class QApplication;
class QColor;

namespace KXMStyle {

inline constexpr const char *StyleName = "KXMSlateGray";

// The system's blue-grey selection colour #5B7D9D, darkened just enough that white
// text on it reads: every text of the program keeps a contrast of 4.5:1 or more.
inline constexpr QRgb SelectionColor = qRgb(0x55, 0x75, 0x94);
// A warning text (a folder that does not exist) on the dark input fields.
inline constexpr QRgb WarningTextColor = qRgb(0xFF, 0x8A, 0x80);
// The background of input fields.
inline constexpr QRgb FieldColor = qRgb(0x26, 0x2C, 0x32);

// The contrast of two colours as the accessibility guidelines define it: the lighter
// one's relative luminance plus 0.05 over the darker one's, from 1 to 21.
double ContrastRatio(const QColor &a, const QColor &b);

// Gives `app` the style, its palette and its style sheet. Returns an empty text on
// success, else what went wrong; the program then goes on with the standard look.
QString ApplyStyle(QApplication &app);

// The same in two steps, for a start that builds its window in between: the style and
// palette before the controls are made, so none is polished twice for them; the style
// sheet once the controls stand, as it restyles a control each time it is reparented.
void ApplyStyleAndPalette(QApplication &app);
QString ApplyStyleSheet(QApplication &app);

} // namespace KXMStyle
