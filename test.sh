#!/usr/bin/env bash
# Installs what is missing, builds KX Monitor with AddressSanitizer and UBSan, runs
# every test, then runs each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

jobs=$(nproc)
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON
cmake --build "$build" -j "$jobs"
# The leak checker's tracking of dynamic thread-local storage can read a stale
# block once a plugin that uses it (the print support loads one) has been
# unloaded, and then dies at exit after every test has passed; leaks are still
# found without it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600)

# Each target replays its seed corpus and mutates it for the rest of its time, one
# core each; with today's targets this takes about ceil(targets / cores) x 2 minutes.
./tools/run-fuzz.sh "${KX_FUZZ_SECONDS:-120}"
echo "All tests passed."
