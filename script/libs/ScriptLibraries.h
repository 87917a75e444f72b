#pragma once
// Registers the program's script libraries, once at start-up, before any script is
// compiled. Explicit (no static initialisers) so the order is the defined one:
// ZelLib, ZelWin, ZelMail, LangLib. Calling it again does nothing.
namespace kxs {

void RegisterScriptLibraries();

} // namespace kxs
