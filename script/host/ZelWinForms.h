#pragma once
// Windows as the script library "ZelWin" sees them: the placement of a window read
// from and applied to a widget, and the bridge that lets the library reach the
// windows scripts name ("Form", "Self", any window among the named controls).
#include "core/common/ZelWin.h"
#include "script/libs/ZelWinLibrary.h"

class QWidget;

namespace ZelWinForms {

// The window's normal (restored) bounds, its state and the monitor showing it.
ZelWin::TWindowGeometry GeometryOf(const QWidget &window);
// Puts the window where a restored placement says: normal state first, then the
// bounds (only the size when no position was stored), then maximized if so stored.
void Place(QWidget &window, const ZelWin::TRestoredPlacement &placement);

// What the library needs to reach windows through script values. A value stands
// for a form when it holds a top-level widget; no script object holds a picture.
kxs::TZelWinObjects Objects();

} // namespace ZelWinForms
