#!/usr/bin/env bash
# tools/screenshots.sh [build folder] [start parameters...]
#
# Screenshots of the main window on the example project, as users see it: starts the
# built kxmonitor under a virtual X server (Xvfb, 1600 x 900, no window manager), once
# in English and once in German, with fresh sample measurements, and writes
#   <build folder>/screenshots/main-en.png and main-de.png
# Start parameters (default PROJECT=Door) are passed to the program. Nothing outside
# the build folder is touched: the program runs from a copy in
# <build folder>/screenshots/work with its own program data, home and configuration.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/release}")
[ $# -gt 0 ] && shift
params=("$@")
[ ${#params[@]} -gt 0 ] || params=(PROJECT=Door)

program="$build/app/kxmonitor"
sampledata="$build/tools/sampledata/sampledata"
[ -x "$program" ] || { echo "screenshots: $program is not built" >&2; exit 1; }
# shellcheck source=tools/xvfb.sh
. "$root/tools/xvfb.sh"

out="$build/screenshots"
work="$out/work"
rm -rf "$work"
mkdir -p "$work/bin" "$work/home"
cp "$program" "$work/bin/kxmonitor"
cp -r "$root/examples/SEQ" "$work/SEQ" # the program writes layout files beside the project
"$sampledata" "$work/SEQ/Door.seq" "$work/Data" --count 150 --until now --scans "$work/Scans" >/dev/null

start_xvfb 1600x900
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/home/runtime" QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

for language in en:9 de:7; do
  tag=${language%%:*} code=${language##*:}
  "$root/tools/runfolder.sh" "$work/bin" "$work/run" "$work/SEQ" "$work/Data" "$work/Scans" "$code"
  "$work/bin/kxmonitor" "${params[@]}" >"$work/kxmonitor-$tag.log" 2>&1 &
  pid=$!
  if ! wait_for_window "KX Monitor" 30 >/dev/null; then
    kill "$pid" 2>/dev/null || true
    echo "screenshots: the main window did not appear (log: $work/kxmonitor-$tag.log)" >&2
    exit 1
  fi
  sleep 1.5 # the first page paints after the window shows
  import -window root "$out/main-$tag.png"
  kill -TERM "$pid"
  wait "$pid" || { echo "screenshots: kxmonitor did not end cleanly" >&2; exit 1; }
  echo "screenshots: $out/main-$tag.png"
done
