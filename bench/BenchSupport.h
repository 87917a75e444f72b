#pragma once
// Shared by the benchmark programs.
#include <QtGlobal>

namespace kxbench {

// True when the test run only checks that a benchmark still runs: use small data.
inline bool smokeRun() { return qEnvironmentVariableIsSet("KX_BENCH_SMOKE"); }

// n in a real run, a small stand-in in a smoke run.
inline long long scaled(long long n, long long smokeN = 10) { return smokeRun() ? smokeN : n; }

} // namespace kxbench
