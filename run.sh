#!/usr/bin/env bash
# Installs what is missing, builds KX Monitor and starts it on the bundled example
# project. Until the main window exists, it runs the most complete part there is.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# Recent sample measurements for the example project, so there is always data to show.
"$build/tools/sampledata/sampledata" examples/SEQ/Door.seq examples/Data --count 150 --until now --top-up \
  --scans examples/Scans

if [ -x "$build/app/kxmonitor" ]; then
  exec "$build/app/kxmonitor" "$@"
fi
echo "The main window is not built yet: running the test suite of what exists instead."
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")
