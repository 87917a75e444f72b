#pragma once
// Runs a piece of work in parts, on the calling thread and on threads of Qt's global
// pool at once, and returns when every part has run.
//
// Each thread claims the next part nobody has claimed yet. The caller therefore never
// waits for a helper the pool has not started: on a busy machine it runs the parts
// itself, and a helper that starts late finds nothing left and touches nothing.
#include <functional>

namespace kx {

// Runs work(0) to work(parts - 1), each once, with up to `helpers` pool threads
// beside the calling one. The parts run in any order and at the same time: they
// must not write to the same memory.
void ShareOut(int parts, int helpers, const std::function<void(int part)> &work);

} // namespace kx
