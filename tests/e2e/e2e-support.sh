# Sourced by the end-to-end tests of the real program, after they have read their
# arguments ($program, $sampledata, $source); brings the virtual X server's functions
# (tools/xvfb.sh) with it.
#
#   require_tools <tool...>  exits 77 (skipped) unless every tool is installed
#   use_own_user <folder>    HOME and the XDG folders below <folder>, so nothing of the
#                            real user's is read or written; the X11 platform, C.UTF-8;
#                            the file the program writes its controls to
#   fail <text>              reports a failed check and counts it in $failures, and
#                            says so if the virtual X server has ended
#   within <seconds> <command...>   waits until the command succeeds
#   example_station <folder> [sample count]   a station in <folder>: the program in
#                            bin/, the example project in SEQ/, that many sample
#                            measurements (default none) in Data/, its program data
#                            in pd/ (tools/runfolder.sh), and out/ for the test's own
#                            files; sets $station, the station's settings file
#   set_station_key <key> <value>   a key of the station's settings
#   controls                 the program ($pid) writes where its visible controls are
#                            now; fails unless it does within 30 s, so it also waits
#                            until the program's event loop runs again
#   control <name>           "x y width height" on the screen of the visible control
#                            of that name (an objectName, a menu item's, or
#                            "<view>/<row text>"), waiting up to 30 s for it to show
#   rows <view>              the names of the rows the view shows, top to bottom
#   click_control <name> [button]   a click into the middle of that control
#   folder_listed <folder> <times>   waits up to 60 s until the folder has been listed
#                            that many times from now on (the program's scans)
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/xvfb.sh"

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

use_own_user() {
  local home=$1
  mkdir -p "$home"
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
  export XDG_RUNTIME_DIR="$home/runtime" XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=xcb LANG=C.UTF-8
  export KX_CONTROL_MAP="$home/controls.map"
  # No session bus where none runs: without an address the D-Bus client forks a helper
  # to find one as the window comes up, which a loaded machine can keep waiting for
  # longer than a journey waits for the window.
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/no-bus"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

python=/usr/bin/python3

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
  xvfb_check
}

within() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 10; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

example_station() {
  local folder=$1 count=${2:-0}
  mkdir -p "$folder/bin" "$folder/home" "$folder/out" "$folder/Data"
  cp "$program" "$folder/bin/kxmonitor"
  cp -r "$source/examples/SEQ" "$folder/SEQ"
  if [ "$count" -gt 0 ]; then
    "$sampledata" "$folder/SEQ/Door.seq" "$folder/Data" --count "$count" --until now --seed 5 >/dev/null
  fi
  "$source/tools/runfolder.sh" "$folder/bin" "$folder/pd" "$folder/SEQ" "$folder/Data" "$folder/Scans" 9
  station="$folder/pd/Config/$(hostname).ini"
}

set_station_key() {
  KEY="$1" VALUE="$2" perl -i -pe '$_ .= "$ENV{KEY}=$ENV{VALUE}\r\n" if /^\[Settings\]/i' "$station"
}

controls() {
  rm -f "$KX_CONTROL_MAP"
  kill -USR1 "$pid" 2>/dev/null && within 30 test -e "$KX_CONTROL_MAP"
}

# The control as listed now, or nothing.
listed_control() {
  controls && awk -F'\t' -v name="$1" '$1 == name { print $2, $3, $4, $5; found = 1; exit } END { exit !found }' \
    "$KX_CONTROL_MAP"
}

control() {
  within 30 listed_control "$1"
}

rows() {
  controls && awk -F'\t' -v view="$1/" 'index($1, view) == 1 { print $1 }' "$KX_CONTROL_MAP"
}

click_control() {
  local x y width height
  if ! read -r x y width height < <(control "$1"); then
    fail "no control \"$1\" shown"
    return 1
  fi
  xdotool mousemove "$((x + width / 2))" "$((y + height / 2))" click "${2:-1}"
}

folder_listed() {
  FOLDER=$1 TIMES=$2 "$python" - <<'PY'
import ctypes, os, select, struct, sys
libc = ctypes.CDLL(None, use_errno=True)
IN_OPEN, IN_ISDIR = 0x20, 0x40000000
fd = libc.inotify_init()
if fd < 0 or libc.inotify_add_watch(fd, os.environ["FOLDER"].encode(), IN_OPEN) < 0:
    sys.exit(2)
listed, times = 0, int(os.environ["TIMES"])
while listed < times:
    if not select.select([fd], [], [], 60)[0]:
        sys.exit(1)
    data, pos = os.read(fd, 4096), 0
    while pos < len(data):
        _, mask, _, length = struct.unpack_from("iIII", data, pos)
        pos += 16 + length
        # the folder itself opened, as a listing does (not a file in it)
        if mask & IN_ISDIR and length == 0:
            listed += 1
PY
}
