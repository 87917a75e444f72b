#pragma once
// Shared by the fuzz targets: program-wide state that grows with what an input does.
// libFuzzer looks for leaks after every input that allocated more than it freed,
// which costs far more than the input itself; a target that lets such state grow
// runs at a fraction of its speed. Targets forget it after each input, so every
// input starts from the same state and frees what it allocated.
#include "core/common/KXSessionLog.h"

namespace kxfuzz {

// The session log, to which loading, filtering and selecting add lines.
inline void forgetSessionLog() { KXConst::SessionLog().Clear(); }

} // namespace kxfuzz
