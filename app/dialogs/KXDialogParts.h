#pragma once
// What the program's dialogs share: the dark button panel at their bottom edge,
// the keys every dialog answers whatever control has the focus, and where a window
// opens.
#include <QRect>
#include <QRgb>

class QKeyEvent;
class QObject;
class QPushButton;
class QWidget;

namespace KXDialogParts {

// The panel colour of every dialog ($505050).
inline constexpr QRgb PanelColor = qRgb(0x50, 0x50, 0x50);

// A panel named "Panel" in the panel colour; no layout yet.
QWidget *CreateButtonPanel(QWidget *parent);

enum class TDialogKey { None, Ok, Cancel };

// Enter answers OK; Escape, the Cancel key and Ctrl+Break answer Cancel (a
// keyboard on this system has no reliable Ctrl+Break, so Escape stands in).
TDialogKey DialogKeyOf(const QKeyEvent *event);

// True when `target`, a control inside `dialog` (or a popup it opened), answers Enter
// and Escape itself: an open drop-down list, a date picker's calendar, a completer's
// list, or a table cell being edited. The dialog's own keys then wait until that
// control is closed again.
bool ControlTakesDialogKeys(const QObject *target, const QWidget *dialog);
// The dialog key `event` means for `dialog`, None while `target` takes the key itself.
TDialogKey DialogKeyFor(const QObject *target, const QWidget *dialog, const QKeyEvent *event);

// A button of a dialog's panel: `height` high and at least `minWidth` wide, wider
// when its caption needs it (a caption in another language is never cut).
void FitPanelButton(QPushButton *button, int minWidth, int height);

// The least size `panel` needs in the look its controls show with, also while it
// was never shown: its controls are polished and its layouts brought up to date from
// the innermost out first.
QSize MeasuredMinimumSize(QWidget *panel);

// --- where windows open ---------------------------------------------------------------
// `bounds` moved (and shrunk where it is larger) so that it lies on `screen`, the
// screen's available area. An empty `screen` leaves it as it is.
QRect ClampToScreen(QRect bounds, const QRect &screen);
// A window of `size` centred over `owner` (a window's frame), kept on `screen`.
QRect CentredOver(const QSize &size, const QRect &owner, const QRect &screen);
// Moves the top-level `window` to the centre of `owner`'s window, or of the screen
// without an owner, kept on the screen it opens on.
void CentreOnOwner(QWidget *window, const QWidget *owner);

} // namespace KXDialogParts
