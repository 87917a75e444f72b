#!/usr/bin/env bash
# MainScriptE2E.sh <kxmonitor> <sampledata> <source folder>
#
# The real program with a main script "KXMMain" in its script folder, under a virtual
# X server: "OnCreate" runs at the start, a new measurement file under timer live mode
# runs "OnNewFile", SIGTERM runs "OnClose"; a script that does not compile leaves the
# program running and ending cleanly. The script leaves folders as markers.
# Exits 77 (skipped) when the X tools are not installed.
set -euo pipefail
program=$1 sampledata=$2 source=$3
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$source/tools/xvfb.sh"

t=$(mktemp -d)
cleanup() { stop_xvfb; rm -rf "$t"; }
trap cleanup EXIT
mkdir -p "$t/bin" "$t/home" "$t/script" "$t/marks"
cp "$program" "$t/bin/kxmonitor"
cp -r "$source/examples/SEQ" "$t/SEQ"
"$sampledata" "$t/SEQ/Door.seq" "$t/Data" --count 20 --until now --seed 5 >/dev/null
"$source/tools/runfolder.sh" "$t/bin" "$t/pd" "$t/SEQ" "$t/Data" "$t/Scans" 9
station="$t/pd/Config/$(hostname).ini"
perl -i -pe "\$_ .= \"Script Directory=$t/script\r\nRefresh Interval=1\r\nLive Method=0\r\n\" if /^\[Settings\]/i" "$station"
export HOME="$t/home" XDG_CONFIG_HOME="$t/home/.config" XDG_DATA_HOME="$t/home/.local/share"
export XDG_RUNTIME_DIR="$t/home/runtime" XDG_CACHE_HOME="$t/home/.cache" QT_QPA_PLATFORM=xcb LANG=C.UTF-8
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
start_xvfb 1280x800

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
marked() { # marked <name> <seconds>: waits for the marker folder
  local i
  for ((i = 0; i < $2 * 10; i++)); do [ -d "$t/marks/$1" ] && return 0; sleep 0.1; done
  return 1
}
pid=""
start() {
  "$t/bin/kxmonitor" "$@" >"$t/kxmonitor.log" 2>&1 &
  pid=$!
  if ! wait_for_window "KX Monitor" 30 >/dev/null; then
    cat "$t/kxmonitor.log"
    fail "no main window"
    exit 1
  fi
}
stop() {
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] && echo "ok: ended cleanly" || { fail "exit status $status"; tail -n 40 "$t/kxmonitor.log"; }
}

cat >"$t/script/KXMMain" <<PAS
procedure OnCreate;
begin
  MIExtraScript1.Visible := True;
  ForceDirectories('$t/marks/oncreate');
end;
procedure OnNewFile(TimerEnabled: Boolean);
begin
  ForceDirectories('$t/marks/onnewfile');
end;
procedure OnClose(Action: Integer);
begin
  ForceDirectories('$t/marks/onclose' + IntToStr(Action));
end;
PAS

echo "--- OnCreate, OnNewFile under timer live mode, OnClose on SIGTERM"
start PROJECT=Door AUTOREFRESH=YES
marked oncreate 10 && echo "ok: OnCreate ran" || fail "OnCreate did not run"
sleep 2
newest=$(ls "$t/Data" | sort | tail -n 1)
cp "$t/Data/$newest" "$t/Data/${newest%.*}Z.${newest##*.}"
touch -d "+5 seconds" "$t/Data/${newest%.*}Z.${newest##*.}"
marked onnewfile 15 && echo "ok: OnNewFile ran" || fail "OnNewFile did not run"
stop
[ -d "$t/marks/onclose2" ] && echo "ok: OnClose ran with action 2" || fail "OnClose did not run"

echo "--- a script that does not compile: the program runs and ends cleanly"
printf 'procedure OnCreate;\nbegin\n  Undeclared := 1;\nend;\n' >"$t/script/KXMMain"
start PROJECT=Door
sleep 1
kill -0 "$pid" && echo "ok: running" || fail "the program ended"
stop

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all passed"
