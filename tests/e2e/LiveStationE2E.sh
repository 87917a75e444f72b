#!/usr/bin/env bash
# LiveStationE2E.sh <kxmonitor> <sampledata> <source folder>
#
# The unattended station: the real program in live mode under a virtual X server, with
# Qt's default event dispatcher, as gauges and scripts reach it:
#  (a) TCP: a client that sends its notice and closes at once, 100 times over: every
#      notice is handled (each one switches the project, which writes its layout file);
#  (b) TCP: 300 connections opened and left silent beside the gauges: the notices the
#      gauges send are all handled.
# Exits 77 (skipped) when the X tools are not installed.
set -euo pipefail
program=$1 sampledata=$2 source=$3
. "$source/tests/e2e/e2e-support.sh"
. "$source/tests/e2e/journeys-support.sh"
require_tools Xvfb xdotool xwininfo import "$python"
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

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all passed"
