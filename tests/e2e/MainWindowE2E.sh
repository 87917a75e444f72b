#!/usr/bin/env bash
# MainWindowE2E.sh <kxmonitor> <sampledata> <source folder>
#
# The real program under a virtual X server without a window manager, with a user of
# its own (HOME and the XDG folders in a temporary folder) and a "sysdata" profile
# beside a copy of the program. Checks the window geometry of the start parameters
# LEFT/TOP/WIDTH/HEIGHT and VIEW from outside, that SIGTERM ends the program cleanly
# (exit status 0, User.ini, the station's settings and the layout files written as on
# a normal close), that the next start takes its place from User.ini, and that on a
# full disk the settings files stay as they were and the exit status says so.
# Exits 77 (skipped) when the X tools are not installed.
set -euo pipefail
program=$1 sampledata=$2 source=$3
. "$source/tests/e2e/e2e-support.sh"
require_tools Xvfb xdotool xwininfo

t=$(mktemp -d)
cleanup() { stop_xvfb "${1:-$?}"; rm -rf "$t"; }
trap cleanup EXIT
example_station "$t" 40
use_own_user "$t/home"
start_xvfb 1280x800

user_ini="$XDG_CONFIG_HOME/Zel/KX Monitor/User.ini"
station_ini=$station
check() { # check <what> <expected> <actual>
  if [ "$2" == "$3" ]; then echo "ok: $1 = $3"; else fail "$1: expected '$2', got '$3'"; fi
}

# Starts the program with the given start parameters and waits for its main window.
pid=""
start() {
  "$t/bin/kxmonitor" "$@" >"$t/kxmonitor.log" 2>&1 &
  pid=$!
  if ! wait_for_window "KX Monitor" 30 >/dev/null; then
    cat "$t/kxmonitor.log"
    fail "no main window for: $*"
    exit 1
  fi
}
# Ends it with SIGTERM and checks its exit status: 0 when it closed cleanly, or the
# status given (1: a settings file could not be written).
stop() {
  local expected=${1:-0}
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  check "exit status after SIGTERM" "$expected" "$status"
  [ "$status" -eq "$expected" ] || tail -n 40 "$t/kxmonitor.log"
}
# "x y width height" of each visible window of the program.
geometries() {
  local id
  for id in $(xdotool search --onlyvisible --name "^KX Monitor\$"); do
    xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
                              /^  Width/{w=$2} /^  Height/{h=$2} END{print x, y, w, h}'
  done
}
# The start parameters apply at the first show and activation: a window of the program
# takes the place given (a regular expression of "x y width height") within 30 s.
placed() { within 30 geometry_shown "$1"; }
geometry_shown() { geometries | grep -Eqx "$1"; }

echo "--- LEFT/TOP/WIDTH/HEIGHT, SIGTERM"
rm -f "$t/SEQ/Door.kxm"
start PROJECT=Door PAGE=2 LEFT=40 TOP=30 WIDTH=900 HEIGHT=600
placed "40 30 900 600" || true
check "window geometry" "40 30 900 600" "$(geometries | head -n 1)"
stop
[ -f "$user_ini" ] && echo "ok: User.ini written" || fail "User.ini not written"
grep -q "^Left=40" "$user_ini" && grep -q "^Width=900" "$user_ini" && echo "ok: User.ini keeps the placement" ||
  fail "User.ini lacks the placement: $(cat "$user_ini")"
grep -qi "^Page Size=" "$station_ini" && echo "ok: station settings written" ||
  fail "station settings not written: $(cat "$station_ini")"
[ -f "$t/SEQ/Door.kxm" ] && echo "ok: the project's layout file written" || fail "Door.kxm not written"

echo "--- PROJECT with PAGE and LAYOUT opens that page and writes its layout keys"
rm -f "$t/SEQ/Door.kxm"
start PROJECT=Door PAGE=2 LAYOUT=4
stop
if [ -f "$t/SEQ/Door.kxm" ]; then
  # Page 1 is the project's front page; page 2 the first group, "Front Door".
  sections=$(grep '^\[' "$t/SEQ/Door.kxm" | tr -d '\r' | tr '\n' ' ')
  case " $sections" in
    *" [Front Door|4] "*) echo "ok: page 2 of the stats table layout written" ;;
    *) fail "no keys of page 2 in layout 4: $sections" ;;
  esac
  case " $sections" in
    *"|2] "* | *"[Bonnet|4] "*) fail "keys of pages or layouts not shown: $sections" ;;
    *) echo "ok: only what was shown is written" ;;
  esac
else
  fail "Door.kxm not written"
fi

echo "--- the next start takes its place from User.ini"
start PROJECT=Door
placed "40 30 900 600" || true
check "window geometry from User.ini" "40 30 900 600" "$(geometries | head -n 1)"
stop

echo "--- WIDTH and HEIGHT are held to the screen"
start LEFT=0 TOP=0 WIDTH=5000 HEIGHT=4000
held() { read -r _ _ w h <<<"$(geometries | head -n 1)" && [ -n "$h" ] && [ "$w" -le 1280 ] && [ "$h" -le 800 ]; }
w=0 h=0
within 30 held && echo "ok: held to the screen ($w x $h)" || fail "window $w x $h on 1280 x 800"
stop

echo "--- VIEW=2: the page fills the screen"
start PROJECT=Door VIEW=2
placed "0 0 1280 800" && echo "ok: full screen" || fail "no full-screen window: $(geometries)"
stop

echo "--- VIEW=1: the page fills the main window's place"
start PROJECT=Door VIEW=1 LEFT=100 TOP=50 WIDTH=1000 HEIGHT=700
placed "100 50 1000 700" && echo "ok: full window" ||
  fail "no full-window window: $(geometries)"
stop

echo "--- SIGTERM while a message box is open"
cp "$t/bin/sysdata" "$t/sysdata.good"
echo "a file where the program data folder should be" >"$t/blocker"
printf '[Run]\r\nProgDataDir=%s\r\n' "$t/blocker/pd" >"$t/bin/sysdata"
rm -f "$user_ini"
start
# The box about the program data folder opens right after the start.
shown() {
  local id count=0
  for id in $(xwininfo -root -children | awk '/"KX Monitor"/ {print $1}'); do
    xwininfo -id "$id" | grep -q "IsViewable" && count=$((count + 1))
  done
  [ "$count" -ge 2 ]
}
within 30 shown && echo "ok: a box is open beside the window" || fail "no message box about the data folder"
stop 1 # the station's settings have no folder to go to
[ -f "$user_ini" ] && echo "ok: User.ini written" || fail "User.ini not written after SIGTERM with a box open"
cp "$t/sysdata.good" "$t/bin/sysdata"

echo "--- a full disk: SIGTERM leaves the settings files as they were, and the end is no success"
full="$t/full"
mkdir -p "$full"
if mount -t tmpfs -o size=64k tmpfs "$full" 2>/dev/null; then
  trap 'status=$?; umount -l "$full" 2>/dev/null || true; cleanup "$status"' EXIT
  cp -r "$t/pd" "$full/pd"
  printf '[Run]\r\nProgDataDir=%s\r\n' "$full/pd" >"$t/bin/sysdata"
  mkdir -p "$full/user"
  cp "$user_ini" "$full/user/User.ini"
  mv "$XDG_CONFIG_HOME/Zel/KX Monitor" "$t/user.good"
  ln -s "$full/user" "$XDG_CONFIG_HOME/Zel/KX Monitor"
  cp "$full/pd/Config/$(hostname).ini" "$t/station.before"
  cp "$full/user/User.ini" "$t/user.before"
  dd if=/dev/zero of="$full/filler" bs=4k 2>/dev/null || true
  start PROJECT=Door LAYOUT=4
  stop 1
  cmp -s "$t/station.before" "$full/pd/Config/$(hostname).ini" && echo "ok: station settings kept byte for byte" ||
    fail "station settings changed: $(wc -c <"$full/pd/Config/$(hostname).ini") bytes"
  cmp -s "$t/user.before" "$full/user/User.ini" && echo "ok: User.ini kept byte for byte" ||
    fail "User.ini changed: $(wc -c <"$full/user/User.ini") bytes"
  grep -q "No space left on device" "$t/kxmonitor.log" && echo "ok: the reason is said" ||
    fail "no word of the full disk: $(tail -n 5 "$t/kxmonitor.log")"
  rm "$XDG_CONFIG_HOME/Zel/KX Monitor"
  mv "$t/user.good" "$XDG_CONFIG_HOME/Zel/KX Monitor"
  cp "$t/sysdata.good" "$t/bin/sysdata"
else
  echo "skipped: no permission to mount a small file system"
fi

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all passed"
