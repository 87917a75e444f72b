#!/usr/bin/env bash
# tools/screenshots.sh [build folder] [start parameters...]
#
# Screenshots of the program on the example project, as users see it, under a virtual
# X server (Xvfb, 1600 x 900, no window manager), once in English and once in German,
# with fresh sample measurements:
#   <build folder>/screenshots/main-en.png and main-de.png: the built kxmonitor started
#     with the start parameters given (default PROJECT=Door);
#   <build folder>/screenshots/en/ and de/: every layout view of the example on each of
#     its pages, page editing with each kind of object selected, the settings dialog
#     page by page, the project editor, the error dialog with a long message, the about
#     box and the main window at 1024 x 768 (tools/kxshots, see its main.cpp).
# Nothing outside the build folder is touched: the program runs from a copy in
# <build folder>/screenshots/work with its own program data, home and configuration.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/release}")
[ $# -gt 0 ] && shift
params=("$@")
[ ${#params[@]} -gt 0 ] || params=(PROJECT=Door)

program="$build/app/kxmonitor"
sampledata="$build/tools/sampledata/sampledata"
kxshots="$build/tools/kxshots/kxshots"
[ -x "$program" ] || { echo "screenshots: $program is not built" >&2; exit 1; }
[ -x "$kxshots" ] || { echo "screenshots: $kxshots is not built" >&2; exit 1; }
# shellcheck source=tools/xvfb.sh
. "$root/tools/xvfb.sh"

out="$build/screenshots"
work="$out/work"
rm -rf "$work"
mkdir -p "$work/bin" "$work/home"
cp "$program" "$work/bin/kxmonitor"
cp -r "$root/examples/SEQ" "$work/SEQ" # the program writes layout files beside the project
"$sampledata" "$work/SEQ/Door.seq" "$work/Data" --count 125 --until now --scans "$work/Scans" >/dev/null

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

  rm -rf "${out:?}/$tag"
  if ! "$kxshots" "$work/bin/kxmonitor" "$out/$tag" >"$work/kxshots-$tag.log" 2>&1; then
    echo "screenshots: the windows could not be drawn (log: $work/kxshots-$tag.log)" >&2
    exit 1
  fi
  echo "screenshots: $(grep -c '\.png$' "$work/kxshots-$tag.log") windows in $out/$tag"
done
