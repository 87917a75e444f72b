#pragma once
// The program's own look, "KXMSlateGray": slate-grey panels, a dark top band and the
// blue-grey selection colour, on Qt's Fusion style so it looks the same on every
// desktop.
#include <QString>

class QApplication;

namespace KXMStyle {

inline constexpr const char *StyleName = "KXMSlateGray";

// Gives `app` the style, its palette and its style sheet. Returns an empty text on
// success, else what went wrong; the program then goes on with the standard look.
QString ApplyStyle(QApplication &app);

} // namespace KXMStyle
