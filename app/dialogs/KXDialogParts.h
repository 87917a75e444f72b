#pragma once
// What the program's dialogs share: the dark button panel at their bottom edge
// and the keys every dialog answers whatever control has the focus.
#include <QRgb>

class QKeyEvent;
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

} // namespace KXDialogParts
