#!/usr/bin/env bash
# DiskJourneysE2E.sh <kxmonitor> <sampledata> <source folder>
#
# A station whose project folder (the layout files) fills up, acted as the operator
# and a gauge do against the real program under a virtual X server: the page is shown
# on a full disk and the status bar's warning triangle says the layout file could not
# be written; room freed and a new measurement announced by TCP, the page is stored
# and the triangle goes. The warning triangle is read from the window's pixels.
# Exits 77 (skipped) when the X tools are not installed or a small file system cannot
# be mounted (not root).
set -euo pipefail
program=$1 sampledata=$2 source=$3
. "$source/tests/e2e/e2e-support.sh"
. "$source/tests/e2e/journeys-support.sh"
require_tools Xvfb xdotool xwininfo import "$python"

begin_journeys

free_port() { "$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
notice() {
  PORT=$1 MESSAGE=$2 "$python" -c '
import os, socket, time
s = socket.create_connection(("127.0.0.1", int(os.environ["PORT"])), timeout=10)
s.sendall(os.environ["MESSAGE"].encode() + b"\r\n")
time.sleep(0.3)
s.close()'
}
# The status bar's first panel, at the window's bottom left: the yellow warning
# triangle while there are warnings.
triangle_pixels() {
  probe '
print(sum(1 for y in range(h - 40, h) for x in range(0, 40) if near(px(x, y), (0xFF, 0xFF, 0x00), 40)))'
}
shows_triangle() { [ "$(triangle_pixels)" -gt 20 ]; }
shows_no_triangle() { [ "$(triangle_pixels)" -lt 5 ]; }

echo "--- a full project folder: the warning stays until the layout file is written again"
new_station "$root/f" 10
set_station_key "Live Method" 1
# The project folder on a small file system of its own, without the project's layout
# file: the page's objects are new and their places are to be stored.
mv "$t/SEQ" "$t/SEQ.all"
mkdir "$t/SEQ"
if ! mount -t tmpfs -o size=512k tmpfs "$t/SEQ" 2>/dev/null; then
  echo "skipped: no permission to mount a small file system"
  exit 77
fi
trap 'status=$?; umount -l "$t/SEQ" 2>/dev/null || true; end_journeys "$status"' EXIT
cp -r "$t/SEQ.all/." "$t/SEQ/"
rm -f "$t/SEQ/Door.kxm"
dd if=/dev/zero of="$t/SEQ/filler" bs=4k 2>/dev/null || true
port=$(free_port)
start_program PROJECT=Door PAGE=2 AUTOREFRESH=YES "TCPPORT=$port"
within 30 shows_triangle && echo "ok: the status bar warns of the full disk" ||
  fail "no warning in the status bar on a full disk ($(triangle_pixels) yellow pixels)"
[ ! -s "$t/SEQ/Door.kxm" ] && echo "ok: nothing half-written" || fail "Door.kxm written on a full disk"

rm -f "$t/SEQ/filler"
within 20 "$python" -c "import socket; socket.create_connection(('127.0.0.1', $port), timeout=1).close()" ||
  fail "nothing listens on port $port"
name="Door_$(date -d '+60 seconds' '+%y%m%d %H%M%S').txt"
measurement "$name" TR515151 60
notice "$port" "FILENAME=\"$name\""
within 30 test -s "$t/SEQ/Door.kxm" && echo "ok: the layout file is written once there is room" ||
  fail "no layout file written after room was freed"
within 30 shows_no_triangle && echo "ok: the warning is withdrawn" ||
  fail "the warning stays after the layout file was written ($(triangle_pixels) yellow pixels)"
stop_program
umount "$t/SEQ" 2>/dev/null || umount -l "$t/SEQ"

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all passed"
