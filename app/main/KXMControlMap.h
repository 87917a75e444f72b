#pragma once
// Where the visible controls are on the screen, by name, for the end-to-end tests: they
// drive the program from outside as an operator does, and click a control found by its
// objectName rather than at a place that moves whenever a layout does. Only when the
// environment names a file for it (KX_CONTROL_MAP); written there on request (SIGUSR1).
#include <QString>

namespace KXMControlMap {

// The file KX_CONTROL_MAP names; empty when it names none.
QString FileFromEnvironment();

// One line per visible control of every visible window, "name\tx\ty\twidth\theight" in
// screen coordinates: widgets and the items of an open menu by their objectName, and
// the rows of a named item view as "<view>/<text of the row's first column>", top to
// bottom. The file is written under
// another name and renamed, so a reader never sees half of it.
bool Write(const QString &file);

} // namespace KXMControlMap
