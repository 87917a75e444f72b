#!/usr/bin/env bash
# LiveJourneysE2E.sh <kxmonitor> <sampledata> <source folder>
#
# Journeys of a station left alone in live mode, acted as the operator and the gauges
# do against the real program under a virtual X server; what the page shows is read
# from the PDF the tool button "Save as..." writes and from the window's pixels:
#  (a) TCP: a notice for a file not written yet draws "File not found" on the page;
#      the file written and the notice sent again, the page shows its values; a
#      WARNING sent with a notice that finds nothing is drawn;
#  (b) timer, a folder of projects whose data folder is empty at the start: the
#      first measurement that arrives is shown;
#  (c) timer: a file picked by hand, then Auto Refresh: the newest file is shown at
#      once;
#  and the live port under a limit of 1,024 open files: 1,000 idle connections, a
#  notice over one of them is handled, the program keeps few file handles and ends
#  on SIGTERM.
# Exits 77 (skipped) when the X or PDF tools are not installed.
set -euo pipefail
program=$1 sampledata=$2 source=$3
. "$source/tests/e2e/e2e-support.sh"
. "$source/tests/e2e/journeys-support.sh"
require_tools Xvfb xdotool xwininfo import pdftotext "$python"

begin_journeys

free_port() { "$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# notice <port> <message>: one client, one notice, then it goes.
notice() {
  PORT=$1 MESSAGE=$2 "$python" -c '
import os, socket, time
s = socket.create_connection(("127.0.0.1", int(os.environ["PORT"])), timeout=10)
s.sendall(os.environ["MESSAGE"].encode() + b"\r\n")
time.sleep(0.3)
s.close()'
}
shows_warning() { [ "$(red_pixels)" -gt 1000 ]; }
shows_no_warning() { [ "$(red_pixels)" -lt 500 ]; }

echo "--- (a) TCP: a notice before its file, the file, the notice again; a WARNING on a miss"
new_station "$root/a" 10
set_station_key "Live Method" 1
port=$(free_port)
start_program PROJECT=Door AUTOREFRESH=YES "TCPPORT=$port"
within 20 "$python" -c "import socket; socket.create_connection(('127.0.0.1', $port), timeout=1).close()" ||
  fail "nothing listens on port $port"
name="Door_$(date -d '+60 seconds' '+%y%m%d %H%M%S').txt"
notice "$port" "FILENAME=\"$name\""
within 10 shows_warning && echo "ok: \"File not found\" is drawn" || fail "no warning drawn after a miss"
measurement "$name" TR424242 60
notice "$port" "FILENAME=\"$name\""
within 10 shows_no_warning && echo "ok: the warning is gone" || fail "the warning stays after the file came"
if save_pdf Door.pdf "$t/out/a.pdf"; then
  pdf_has "$t/out/a.pdf" TR424242 && echo "ok: the page shows the new file's values" ||
    fail "the page does not show the new file: $(pdf_text "$t/out/a.pdf" | grep -m 3 'Trace')"
fi
notice "$port" 'FILENAME="Door_nope.txt" WARNING="Gauge 2 offline"'
within 10 shows_warning && echo "ok: a WARNING sent with a miss is drawn" || fail "no WARNING drawn"
stop_program

echo "--- (b) timer, a folder of projects, the data folder empty at the start: the first arrival"
new_station "$root/b" 0
mkdir -p "$t/SEQ/Line1"
mv "$t/SEQ"/* "$t/SEQ/Line1/" 2>/dev/null || true
set_station_key "Live Method" 0
set_station_key "Refresh Interval" 1
set_station_key "FMS File" "$t/SEQ/Line1/Door.fmt"
start_program PROJECT=Line1 AUTOREFRESH=YES
folder_listed "$t/Data" 2 || fail "the empty data folder is not looked at"
name="Door_$(date '+%y%m%d %H%M%S').txt"
measurement "$name" TR515151
lists_arrival() { rows FilesGrid | grep -qxF "FilesGrid/$name"; }
within 30 lists_arrival || fail "the first arrival is not listed"
pdf_shows Line1.pdf "$t/out/b.pdf" TR515151 && echo "ok: the first arrival is shown" || fail "the first arrival is not shown"
stop_program

echo "--- (c) timer: a file picked by hand, then Auto Refresh: the newest within an interval"
new_station "$root/c" 10
set_station_key "Live Method" 0
set_station_key "Refresh Interval" 1
mapfile -t files < <(ls "$t/Data" | sort -r) # newest first
# Values no other file has, for the gap of D01 on the page of the front door.
set_gap() { sed -i "s/;D01_Gap;Gap;\([^;]*;[^;]*;[^;]*\);[^;]*;/;D01_Gap;Gap;\1;$2;/" "$t/Data/$1"; }
set_gap "${files[0]}" 9.14 # shown with one decimal
set_gap "${files[4]}" 2.44
start_program PROJECT=Door PAGE=2
click_control "FilesGrid/${files[4]}"
if save_pdf Door.pdf "$t/out/c1.pdf"; then
  pdf_has "$t/out/c1.pdf" " 2.4" && echo "ok: the file picked is shown" || fail "the picked file is not shown"
fi
click_control ToolBtnTimer
if pdf_shows Door.pdf "$t/out/c2.pdf" " 9.1"; then
  echo "ok: the newest file is shown"
  pdf_has "$t/out/c2.pdf" " 2.4" && fail "the picked file is still shown" || true
else
  fail "the newest file is not shown"
fi
stop_program

echo "--- the live port under a limit of 1,024 files: 1,000 idle connections"
new_station "$root/d" 10
set_station_key "Live Method" 1
cp "$t/SEQ/Door.seq" "$t/SEQ/Door2.seq"
port=$(free_port)
start_program_limited 1024 PROJECT=Door AUTOREFRESH=YES "TCPPORT=$port"
within 20 "$python" -c "import socket; socket.create_connection(('127.0.0.1', $port), timeout=1).close()" ||
  fail "nothing listens on port $port"
PORT=$port DONE="$t/out/done" READY="$t/out/ready" "$python" -c '
import os, resource, socket, time
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(4096, hard), hard))
port = int(os.environ["PORT"])
clients = []
for i in range(1000):
    try:
        clients.append(socket.create_connection(("127.0.0.1", port), timeout=5))
    except OSError:
        pass
def open_(s):
    s.setblocking(False)
    try:
        return s.recv(1, socket.MSG_PEEK) != b""
    except BlockingIOError:
        return True
    except OSError:
        return False
# The program closes the connections it does not keep as it gets to them.
until = time.monotonic() + 30
alive = [s for s in clients if open_(s)]
while len(alive) > 64 and time.monotonic() < until:
    time.sleep(0.2)
    alive = [s for s in alive if open_(s)]
if alive:
    alive[0].setblocking(True)
    alive[0].sendall(b"SEQ=Door2.seq FILENAME=*\r\n")
open(os.environ["READY"], "w").write("%d %d\n" % (len(clients), len(alive)))
while not os.path.exists(os.environ["DONE"]):
    time.sleep(0.1)
for s in clients:
    s.close()' &
clients=$!
within 60 test -s "$t/out/ready" || fail "the clients did not connect"
read -r connected open <"$t/out/ready" || true
echo "connected $connected, kept open by the program: $open"
[ "${open:-1000}" -le 64 ] && echo "ok: at most 64 connections kept" || fail "$open connections kept open"
within 20 test -f "$t/SEQ/Door2.kxm" && echo "ok: the notice over a kept connection is handled" ||
  fail "the notice was not handled"
handles=$(ls "/proc/$pid/fd" | wc -l)
[ "$handles" -lt 400 ] && echo "ok: $handles file handles open" || fail "$handles file handles open"
touch "$t/out/done"
wait "$clients" || true
# Connections the clients closed and the program did not: CLOSE-WAIT (state 08) on its port.
hexport=$(printf '%04X' "$port")
half_closed() { awk -v p=":$hexport" '$2 ~ p"$" && $4 == "08"' /proc/net/tcp /proc/net/tcp6 2>/dev/null | wc -l; }
within 30 test "$(half_closed)" -eq 0 && echo "ok: no connection left half closed" ||
  fail "$(half_closed) connections in CLOSE-WAIT"
stop_program

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all passed"
