#!/usr/bin/env bash
# Installs what is missing, builds KX Monitor and starts it on the bundled example
# project. Until the main window exists, it draws the example project's pages.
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
# Until then the pages of the example project, drawn by the program's renderer, are
# what there is to look at.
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
echo "The main window is not built yet. The example project's pages are in $(pwd)/$pages:"
echo "  Door.pdf              every page, as printed"
echo "  page-<n>.png          the pages with feature tables"
echo "  layout4-page-<n>.png  statistics tables, layout5-page-<n>.png profile charts,"
echo "  trend-page-<n>.png    trend charts of the gap, dashboard.png the shift dashboard"
