#pragma once
// Value controls on a scrolled page (combo boxes, spin and date boxes, sliders) take
// the mouse wheel only while they have the keyboard focus. Otherwise a user who
// scrolls the page with the pointer resting on one of them would change its value
// without noticing; the wheel then scrolls the page instead.
class QWidget;

namespace KXWheelGuard {

// Guards one control: it no longer takes the focus by the wheel, and a wheel turn
// while it has no focus goes on to the controls around it.
void Protect(QWidget *control);

// Guards every combo box, spin box, date box and slider below `root`.
void ProtectChildren(QWidget *root);

} // namespace KXWheelGuard
