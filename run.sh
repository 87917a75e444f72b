#!/usr/bin/env bash
# Installs what is missing, builds KX Monitor and starts it on the bundled example
# project, with fresh sample measurements. Without a graphical display it says so and
# draws the example project's pages into files instead.
#
# The program's data (station settings, shift configuration) lives in build/release/run:
# a "sysdata" profile beside the built program points there, and the settings there
# open examples/SEQ and examples/Data. Arguments are passed to the program as start
# parameters (for instance PAGE=2 LAYOUT=4 VIEW=1).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# Recent sample measurements for the example project, so there is always data to show:
# as many as the station keeps in its file list (Max File Count, 125 by default).
"$build/tools/sampledata/sampledata" examples/SEQ/Door.seq examples/Data --count 125 --until now --top-up \
  --scans examples/Scans

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  ./tools/runfolder.sh "$build/app" "$build/run" examples/SEQ examples/Data examples/Scans
  # The first of two parameters of one name counts: the caller's PROJECT wins.
  exec "$build/app/kxmonitor" "$@" PROJECT=Door
fi

# No display: the pages of the example project, drawn by the program's renderer.
echo "There is no graphical display (DISPLAY and WAYLAND_DISPLAY are empty), so KX Monitor"
echo "cannot open its window. Drawing the example project's pages into files instead."
pages="$build/pages"
mkdir -p "$pages"
render() {
  "$build/tools/kxrender/kxrender" --project examples/SEQ/Door.seq --data-dir examples/Data \
    --scan-dir examples/Scans "$@"
}
render --page all --png "$pages/page.png" --pdf "$pages/Door.pdf"
for layout in 4 5; do
  render --layout "$layout" --page all --png "$pages/layout$layout-page.png"
done
render --layout 3 --feature Gap --page all --png "$pages/trend-page.png"
render --layout 12 --page 1 --png "$pages/dashboard.png"
echo
echo "The example project's pages are in $(pwd)/$pages:"
echo "  Door.pdf              every page, as printed"
echo "  page-<n>.png          the pages with feature tables"
echo "  layout4-page-<n>.png  statistics tables, layout5-page-<n>.png profile charts,"
echo "  trend-page-<n>.png    trend charts of the gap, dashboard.png the shift dashboard"
echo "Start ./run.sh from a graphical session to use the program."
