#!/usr/bin/env bash
# LiveRefreshE2E.sh <kxmonitor> <sampledata> <source folder>
#
# The real program under a virtual X server in live mode by TCP (AUTOREFRESH=YES),
# with Python clients on loopback: a notice with SEQ switches the project and shows its
# page (the page written to the project's layout file says so), two notices in one
# write both take effect, and hostile clients (20 MB without an end marker, 500
# connect/close cycles, binary bytes with NULs) leave the program alive, its memory
# growth under 50 MB and the next notice working. A port that is taken leaves the
# program running. Exits 77 (skipped) when the X tools are not installed.
set -euo pipefail
program=$1 sampledata=$2 source=$3
. "$source/tests/e2e/e2e-support.sh"
require_tools Xvfb xdotool "$python"

t=$(mktemp -d)
pids=()
cleanup() {
  local status=$?
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  stop_xvfb "$status"
  rm -rf "$t"
}
trap cleanup EXIT
example_station "$t" 40
for n in 2 3; do cp "$t/SEQ/Door.seq" "$t/SEQ/Door$n.seq"; done
set_station_key "Live Method" 1
use_own_user "$t/home"
start_xvfb 1280x800

ok() { echo "ok: $*"; }

free_port() { "$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# client <port> <python statements using s (a connected socket)>
client() {
  PORT=$1 "$python" -c "
import os, socket, time
s = socket.create_connection(('127.0.0.1', int(os.environ['PORT'])), timeout=10)
$2
s.close()"
}
listening() { "$python" -c "import socket; socket.create_connection(('127.0.0.1', $1), timeout=1).close()" 2>/dev/null; }
rss_kb() { awk '/^VmRSS/{print $2}' "/proc/$1/status"; }
alive() { kill -0 "$1" 2>/dev/null; }
# waits until a file exists; generous, as a loaded CI machine runs sanitizer builds slowly
wait_file() {
  for _ in $(seq 300); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}

port=$(free_port)
"$t/bin/kxmonitor" PROJECT=Door AUTOREFRESH=YES "TCPPORT=$port" >"$t/kxmonitor.log" 2>&1 &
pid=$!
pids+=("$pid")
wait_for_window "KX Monitor" 30 >/dev/null || { cat "$t/kxmonitor.log"; echo "FAIL: no main window"; exit 1; }
for _ in $(seq 100); do listening "$port" && break; sleep 0.1; done
listening "$port" && ok "listening on port $port in live mode" || { fail "nothing listens on $port"; exit 1; }

echo "--- a notice with SEQ switches the project and shows its page"
client "$port" 's.sendall(b"SEQ=Door2.seq FILENAME=*\r\n"); time.sleep(0.3)'
wait_file "$t/SEQ/Door2.kxm" && ok "Door2 shown" || fail "Door2.kxm not written after the notice"

echo "--- two notices in one write both take effect"
rm -f "$t/SEQ/Door.kxm"
client "$port" 's.sendall(b"SEQ=Door3.seq FILENAME=*\r\nSEQ=Door.seq FILENAME=* WARNING=\"Check gauge 2\"\r\n"); time.sleep(0.3)'
wait_file "$t/SEQ/Door3.kxm" && ok "the first of two (Door3) shown" || fail "Door3.kxm not written"
wait_file "$t/SEQ/Door.kxm" && ok "the second of two (Door) shown" || fail "Door.kxm not written again"
rm -f "$t/SEQ/Door2.kxm"

before=$(rss_kb "$pid")
echo "--- 20 MB without an end marker"
client "$port" '
chunk = b"x" * 65536
try:
    for _ in range(320): s.sendall(chunk)
except OSError:
    pass  # the program closes the connection once its buffer is full'
alive "$pid" && ok "alive after 20 MB without a marker" || fail "the program died on 20 MB without a marker"

echo "--- 500 connect/close cycles"
PORT=$port "$python" -c '
import os, socket
for i in range(500):
    socket.create_connection(("127.0.0.1", int(os.environ["PORT"])), timeout=10).close()'
alive "$pid" && ok "alive after 500 connect/close cycles" || fail "the program died on connect/close cycles"

echo "--- binary bytes with NULs"
client "$port" 's.sendall(bytes(range(256)) * 64 + b"\r\n" + b"\x00" * 4096 + b"\r\n"); time.sleep(0.5)'
alive "$pid" && ok "alive after binary bytes" || fail "the program died on binary bytes"

# Every hostile client is gone, and the program has read to the end of each and
# closed its side: nothing is left on the port but the listening socket and the
# connections it closed first (TIME-WAIT).
hexport=$(printf '%04X' "$port")
connections() { awk -v p=":$hexport" '$2 ~ p"$" && $4 != "0A" && $4 != "06"' /proc/net/tcp /proc/net/tcp6 2>/dev/null | wc -l; }
within 30 test "$(connections)" -eq 0 || fail "$(connections) connections left on port $port"
after=$(rss_kb "$pid")
growth=$(((after - before) / 1024))
[ "$growth" -lt 50 ] && ok "memory growth ${growth} MB" || fail "memory grew by ${growth} MB"

echo "--- a valid notice afterwards still works"
client "$port" 's.sendall(b"SEQ=Door2.seq FILENAME=*\r\n"); time.sleep(0.3)'
wait_file "$t/SEQ/Door2.kxm" && ok "Door2 shown again" || fail "no notice handled after the hostile clients"

echo "--- a port that is taken leaves live mode off and the program running"
taken=$(free_port)
"$python" -c "
import socket, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('0.0.0.0', $taken)); s.listen(); time.sleep(30)" &
squatter=$!
pids+=("$squatter")
within 10 listening "$taken" || fail "the port $taken was not taken"
mkdir -p "$t/bin2"
cp "$t/bin/kxmonitor" "$t/bin/sysdata" "$t/bin2/"
"$t/bin2/kxmonitor" PROJECT=Door AUTOREFRESH=YES "TCPPORT=$taken" >"$t/kxmonitor2.log" 2>&1 &
pid2=$!
pids+=("$pid2")
# the refusal is written once the window is built; wait for it rather than for a fixed time
for _ in $(seq 300); do grep -q "$taken" "$t/kxmonitor2.log" && break; alive "$pid2" || break; sleep 0.1; done
alive "$pid2" && ok "running with the port taken" || { cat "$t/kxmonitor2.log"; fail "the program ended when its port was taken"; }
grep -q "$taken" "$t/kxmonitor2.log" && ok "the error names port $taken" || fail "no error naming the port: $(cat "$t/kxmonitor2.log")"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] && ok "clean end on SIGTERM" || { tail -n 60 "$t/kxmonitor.log"; fail "exit status $status after SIGTERM"; }

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all passed"
