#!/usr/bin/env bash
# LiveStationE2E.sh <kxmonitor> <sampledata> <source folder>
#
# The unattended station: the real program in live mode under a virtual X server, with
# Qt's default event dispatcher, as gauges and scripts reach it:
#  (a) TCP: a client that sends its notice and closes at once, 100 times over: every
#      notice is handled (each one switches the project, which writes its layout file);
#  (b) TCP: 300 connections opened and left silent beside the gauges: the notices the
#      gauges send are all handled;
#  (c) timer: a new file is shown although the data folder keeps an old time, as a
#      share or a coarse file system may;
#  (d) TCP: the same notice again, after a new file came, shows the new file;
#  (e) timer: a file its gauge writes in place in three steps: the page shows each step.
# What the page shows is read from the PDF the tool button "Save as..." writes.
# Exits 77 (skipped) when the X or PDF tools are not installed.
set -euo pipefail
program=$1 sampledata=$2 source=$3
. "$source/tests/e2e/e2e-support.sh"
. "$source/tests/e2e/journeys-support.sh"
require_tools Xvfb xdotool xwininfo import pdftotext "$python"
# The dispatcher the station runs with: whatever Qt picks by default.
unset QT_NO_GLIB

begin_journeys

free_port() { "$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# send_and_close <port> <message>: the notice and its end, then the client is gone at once.
send_and_close() {
  PORT=$1 MESSAGE=$2 "$python" -c '
import os, socket
s = socket.create_connection(("127.0.0.1", int(os.environ["PORT"])), timeout=10)
s.sendall(os.environ["MESSAGE"].encode() + b"\r\n")
s.close()'
}
pdf_lacks() { ! grep -qF -- "$2" <<<"$(pdf_text "$1")"; }
# The data folder's time set back, as a share may report it whatever arrives.
folder_time=$(date -d '-10 minutes' +%s)
old_folder_time() { touch -d "@$folder_time" "$t/Data"; }
# The window as drawn now, but for the status bar, which shows a notice as it arrives.
page_look() { probe 'import hashlib; print(hashlib.md5(pixels[:3 * w * (h - 40)]).hexdigest())'; }
page_changed_from() { [ "$(page_look)" != "$1" ]; }
# handled <project> <sender...>: the sender's notice for the project is handled: the
# project is shown, so its layout file is written anew.
handled() {
  local project=$1
  shift
  rm -f "$t/SEQ/$project.kxm"
  "$@"
  within 20 test -f "$t/SEQ/$project.kxm"
}

echo "--- (a) TCP: 100 notices, each sent by a client that closes at once"
new_station "$root/a" 10
set_station_key "Live Method" 1
for n in 2 3; do cp "$t/SEQ/Door.seq" "$t/SEQ/Door$n.seq"; done
port=$(free_port)
start_program PROJECT=Door AUTOREFRESH=YES "TCPPORT=$port"
within 20 "$python" -c "import socket; socket.create_connection(('127.0.0.1', $port), timeout=1).close()" ||
  fail "nothing listens on port $port"
lost=0
for i in $(seq 100); do
  project=Door$((2 + i % 2))
  handled "$project" send_and_close "$port" "SEQ=$project.seq FILENAME=*" || lost=$((lost + 1))
  [ "$lost" -lt 3 ] || break # the program no longer hears them: no need to wait for the rest
done
[ "$lost" -eq 0 ] && echo "ok: 100 of 100 notices handled" || fail "$lost notices lost (of $i sent)"
stop_program

echo "--- (b) TCP: 300 silent connections held open beside the gauges"
new_station "$root/b" 10
set_station_key "Live Method" 1
for n in 2 3; do cp "$t/SEQ/Door.seq" "$t/SEQ/Door$n.seq"; done
port=$(free_port)
start_program PROJECT=Door AUTOREFRESH=YES "TCPPORT=$port"
within 20 "$python" -c "import socket; socket.create_connection(('127.0.0.1', $port), timeout=1).close()" ||
  fail "nothing listens on port $port"
PORT=$port DONE="$t/out/done" READY="$t/out/ready" "$python" -c '
import os, socket, time
port = int(os.environ["PORT"])
clients = [socket.create_connection(("127.0.0.1", port), timeout=5) for i in range(300)]
open(os.environ["READY"], "w").write("%d\n" % len(clients))
while not os.path.exists(os.environ["DONE"]):
    time.sleep(0.1)
for s in clients:
    s.close()' &
silent=$!
within 60 test -s "$t/out/ready" || fail "the silent clients did not connect"
lost=0
for i in $(seq 10); do
  project=Door$((2 + i % 2))
  handled "$project" send_and_close "$port" "SEQ=$project.seq FILENAME=*" || lost=$((lost + 1))
  [ "$lost" -lt 3 ] || break
done
[ "$lost" -eq 0 ] && echo "ok: 10 of 10 notices handled beside 300 silent connections" ||
  fail "$lost notices lost (of $i sent) beside 300 silent connections"
touch "$t/out/done"
wait "$silent" || true
stop_program

echo "--- (c) timer: a new file while the data folder keeps an old time"
new_station "$root/c" 10
set_station_key "Live Method" 0
set_station_key "Refresh Interval" 1
old_folder_time
start_program PROJECT=Door AUTOREFRESH=YES
save_pdf Door.pdf "$t/out/c1.pdf" # ticks go by meanwhile
before=$(page_look)
measurement "Door_$(date -d '+5 seconds' '+%y%m%d %H%M%S').txt" TR616161 5
old_folder_time
within 20 page_changed_from "$before" || fail "the page stays as it was after the new file"
pdf_shows Door.pdf "$t/out/c2.pdf" TR616161 && echo "ok: the new file is shown" ||
  fail "the new file is not shown while the folder keeps its time"
stop_program

echo "--- (d) TCP: the same notice again after a new file came"
new_station "$root/d" 10
set_station_key "Live Method" 1
cp "$t/SEQ/Door.seq" "$t/SEQ/Door2.seq"
old_folder_time
port=$(free_port)
start_program PROJECT=Door2 AUTOREFRESH=YES "TCPPORT=$port"
within 20 "$python" -c "import socket; socket.create_connection(('127.0.0.1', $port), timeout=1).close()" ||
  fail "nothing listens on port $port"
measurement "Door_$(date -d '+5 seconds' '+%y%m%d %H%M%S').txt" TR717171 5
old_folder_time
# The page is saved once the notice is handled: the project it names is shown.
before=$(page_look)
handled Door send_and_close "$port" "SEQ=Door.seq FILENAME=Door_*" || fail "the first notice is not handled"
within 20 page_changed_from "$before" || fail "the page stays as it was after the first notice"
pdf_shows Door.pdf "$t/out/d1.pdf" TR717171 || fail "the first notice does not show the newest file"
measurement "Door_$(date -d '+10 seconds' '+%y%m%d %H%M%S').txt" TR727272 10
old_folder_time
before=$(page_look)
send_and_close "$port" "SEQ=Door.seq FILENAME=Door_*"
within 20 page_changed_from "$before" || fail "the page stays as it was after the repeated notice"
pdf_shows Door.pdf "$t/out/d2.pdf" TR727272 && echo "ok: the repeated notice shows the new file" ||
  fail "the repeated notice does not show the new file"
stop_program

echo "--- (e) timer: a file written in place in three steps"
new_station "$root/e" 10
set_station_key "Live Method" 0
set_station_key "Refresh Interval" 1
start_program PROJECT=Door PAGE=2 AUTOREFRESH=YES
# The gap, flush and smallest gap of D01 (lines 1 to 3), on the page of the front door
# shown, have values no other file has.
model=$(ls "$t/stock" | head -n 1)
# A second after now: the sample files end at the second they were made, which a fast
# start may not have left yet, and the gauge must write a file of its own.
arrival=$(($(date +%s) + 1))
awk -F';' -v OFS=';' -v day="$(date -d "@$arrival" +%m/%d/%Y)" -v time="$(date -d "@$arrival" +%H%M%S)" '
  { $2 = "TR818181"; $3 = day; $4 = time }
  NR == 1 { $15 = "71.1" } NR == 2 { $15 = "72.2" } NR == 3 { $15 = "73.3" }
  { print }' "$t/stock/$model" >"$t/out/whole.txt"
name="$t/Data/Door_$(date -d "@$arrival" '+%y%m%d %H%M%S').txt"
[ ! -e "$name" ] || fail "the arriving file's name is taken"
# step <n> <lines> <value>: the gauge writes the lines; the page changes, and shows the value.
step() {
  local before
  before=$(page_look)
  sed -n "$2p" "$t/out/whole.txt" >>"$name"
  within 20 page_changed_from "$before" || fail "the page stays as it was after step $1"
  pdf_shows Door.pdf "$t/out/e$1.pdf" "$3" && echo "ok: step $1 is shown" || fail "step $1 is not shown"
}
step 1 1,1 71.1
pdf_lacks "$t/out/e1.pdf" "72.2" || fail "a value not written yet is shown"
step 2 2,2 72.2
step 3 '3,$' 73.3
stop_program

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all passed"
