#pragma once
// The run-time library every script sees: string, number, date, file and Variant
// routines, dialogs through the host's ScriptUi, the built-in classes and types.
#include "script/engine/KxsScope.h"

namespace kxs {

void DefineRuntimeLibrary(SymbolTable &system);

} // namespace kxs
