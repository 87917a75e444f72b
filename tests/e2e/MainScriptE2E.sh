#!/usr/bin/env bash
# MainScriptE2E.sh <kxmonitor> <sampledata> <source folder>
#
# The real program with a main script "KXMMain" (and a unit "Helpers.pas" beside it)
# in its script folder, under a virtual X server:
#  - "OnCreate" runs at the start, a new measurement file under timer live mode runs
#    "OnNewFile", SIGTERM runs "OnClose"; each writes a line to a marker file through
#    the script libraries, and the file's content is checked;
#  - a script item's handler mails through ZelMail to a local SMTP server, which
#    receives the message;
#  - "PrintReport" prints every page to the PDF file chosen in the last print dialog;
#  - a script that does not compile leaves the program running, and the session log
#    saved through "Session Log..." holds its "Script error" line with the place.
# Exits 77 (skipped) when the X tools are not installed; a case whose own tools are
# missing (SMTP server, PDF tools) is skipped alone.
set -euo pipefail
program=$1 sampledata=$2 source=$3
. "$source/tests/e2e/e2e-support.sh"
require_tools Xvfb xdotool xwininfo

t=$(mktemp -d)
smtp_pid=""
cleanup() {
  local status=$?
  if [ -n "$smtp_pid" ]; then
    exec 7>&- # the server ends at the end of its input
    wait "$smtp_pid" 2>/dev/null || true
  fi
  stop_xvfb "$status"
  rm -rf "$t"
}
trap cleanup EXIT
example_station "$t" 20
mkdir -p "$t/script" "$t/marks"
set_station_key "Script Directory" "$t/script"
set_station_key "Refresh Interval" 1
set_station_key "Live Method" 0
use_own_user "$t/home"
start_xvfb 1280x800

markers="$t/marks/markers.txt"
marked() { [ -f "$markers" ] && tr -d '\r' <"$markers" | grep -qx "$1"; }
pid="" window=""
start() {
  "$t/bin/kxmonitor" "$@" >"$t/kxmonitor.log" 2>&1 &
  pid=$!
  if ! window=$(wait_for_window "KX Monitor" 30); then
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
# Keys to the window (or dialog) with the id, which gets the focus first (there is no
# window manager to give it) once the program answers again.
keys() {
  local id=$1
  shift
  xdotool windowfocus --sync "$id"
  controls || fail "the program does not answer"
  xdotool key --delay 150 "$@"
}
# The id of a visible window whose name matches the pattern and that is neither the
# main window nor the window with the id given second, waiting up to 10 s.
dialog() {
  local i id
  for ((i = 0; i < 100; i++)); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx -e "$window" -e "${2:-$window}" | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# A local SMTP server with implicit TLS (the mail component's choice for ports other
# than 25, 465 and 587) and a certificate of its own, when its tools are there.
smtp_port=""
if /usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null && command -v openssl >/dev/null; then
  mkdir -p "$t/smtp/out"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=localhost \
    -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout "$t/smtp/key.pem" -out "$t/smtp/cert.pem" 2>/dev/null
  mkfifo "$t/smtp/in"
  /usr/bin/python3 "$source/tests/mail/fake_smtpd.py" --host 127.0.0.1 --port 0 --mode smtps \
    --cert "$t/smtp/cert.pem" --key "$t/smtp/key.pem" --out "$t/smtp/out" \
    <"$t/smtp/in" >"$t/smtp/ready" 2>"$t/smtp/stderr" &
  smtp_pid=$!
  exec 7>"$t/smtp/in"
  if within 20 grep -q '^READY ' "$t/smtp/ready"; then
    smtp_port=$(sed -n 's/^READY //p' "$t/smtp/ready")
  else
    fail "the SMTP server did not start: $(cat "$t/smtp/ready" "$t/smtp/stderr")"
  fi
fi

# The unit: the marker file is a list of NAME=value lines kept by ZelLib's routines.
cat >"$t/script/Helpers.pas" <<PAS
unit Helpers;
interface
uses ZelLib;
procedure WriteMarker(const Name, Value: string);
implementation
procedure WriteMarker(const Name, Value: string);
var L: TStringList; F: string;
begin
  F := AddBackSlash('$t/marks') + 'markers.txt';
  L := TStringList.Create;
  try
    if FileExists(F) then L.LoadFromFile(F);
    WriteCfgString(L, Name, Value);
    L.SaveToFile(F);
  finally
    L.Free;
  end;
end;
end.
PAS
cat >"$t/script/KXMMain" <<PAS
uses ZelLib, ZelMail, Helpers;

procedure OnCreate;
begin
  MIExtraScript1.Caption := 'Print all';
  MIExtraScript1.Visible := True;
  MIExtraScript1.ShortCut := 'Ctrl+F6';
  MIExtraScript2.Visible := True;
  MIExtraScript2.ShortCut := 'Ctrl+F7';
  MIPrint.ShortCut := 'Ctrl+F8';
  WriteMarker('OnCreate', App.AppName);
end;

procedure OnNewFile(TimerEnabled: Boolean);
begin
  WriteMarker('OnNewFile', BoolToParamStr(TimerEnabled));
end;

procedure OnClose(Action: Integer);
begin
  WriteMarker('OnClose', IntToStr(Action));
end;

procedure MIExtraScript1Click;
begin
  PrintReport;
  WriteMarker('Printed', App.Project.Name + '/' + IntToStr(App.Project.GroupCount));
end;

procedure MIExtraScript2Click;
var M: TzelEMail;
begin
  M := TzelEMail.Create(nil);
  try
    M.Host := '127.0.0.1';
    M.Port := ${smtp_port:-2525};
    M.SSLCAFile := '$t/smtp/cert.pem';
    M.SenderEMail := 'kx@example.test';
    M.SenderName := 'KX Station';
    M.RecipientEMail := 'qa@example.test';
    M.Subject := 'Report ' + App.Project.Name;
    M.Body := 'Groups: ' + IntToStr(App.Project.GroupCount);
    M.Send;
  finally
    M.Free;
  end;
  WriteMarker('Mailed', 'YES');
end;
PAS

echo "--- OnCreate, OnNewFile under timer live mode, OnClose on SIGTERM: the marker file"
start PROJECT=Door AUTOREFRESH=YES
within 10 marked "OnCreate=KX Monitor" && echo "ok: OnCreate ran" || fail "OnCreate did not run"
# A file that comes after the data folder was read, and read again by the timer.
folder_listed "$t/Data" 2 || fail "the data folder is not read"
newest=$(ls "$t/Data" | sort | tail -n 1)
cp "$t/Data/$newest" "$t/Data/${newest%.*}Z.${newest##*.}"
touch -d "+5 seconds" "$t/Data/${newest%.*}Z.${newest##*.}"
within 15 marked "OnNewFile=NO" && echo "ok: OnNewFile ran" || fail "OnNewFile did not run"
stop
expected=$'OnCreate=KX Monitor\nOnNewFile=NO\nOnClose=2'
got=$(tr -d '\r' <"$markers")
[ "$got" = "$expected" ] && echo "ok: the marker file reads as expected" || fail "marker file: <$got>"

echo "--- a script item mails through ZelMail to the local SMTP server"
rm -f "$markers"
if [ -n "$smtp_port" ]; then
  start PROJECT=Door
  within 10 marked "OnCreate=KX Monitor" || fail "OnCreate did not run"
  keys "$window" ctrl+F7
  if within 15 test -f "$t/smtp/out/1.json"; then
    /usr/bin/python3 - "$t/smtp/out/1.json" <<'PY' && echo "ok: the mail was delivered" || fail "the delivered mail"
import json, sys
m = json.load(open(sys.argv[1], encoding="utf-8"))
problems = []
if m["mail_from"] != "kx@example.test": problems.append("sender %r" % m["mail_from"])
if m["rcpt_tos"] != ["qa@example.test"]: problems.append("recipients %r" % m["rcpt_tos"])
if not m["headers"].get("Subject", "").startswith("Report Door"): problems.append("subject %r" % m["headers"].get("Subject"))
if not (m["body"] or "").startswith("Groups: "): problems.append("body %r" % m["body"])
if not m["tls"]: problems.append("sent without TLS")
if problems: print("\n".join(problems))
sys.exit(1 if problems else 0)
PY
  else
    fail "no mail arrived"
    tail -n 20 "$t/kxmonitor.log"
  fi
  within 5 marked "Mailed=YES" || fail "the script did not go on after sending"
  stop
else
  echo "skipped: python3-aiosmtpd or openssl is not installed"
fi

echo "--- PrintReport prints every page to the file of the last print dialog"
if command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null; then
  start PROJECT=Door
  within 10 marked "OnCreate=KX Monitor" || fail "OnCreate did not run"
  # Without an installed printer the print dialog offers printing to a PDF file, by
  # default "print.pdf" in the home folder.
  pdf="$t/home/print.pdf"
  keys "$window" ctrl+F8
  if print=$(dialog '^Print'); then
    keys "$print" Return
    within 20 test -s "$pdf" && echo "ok: the print dialog printed to a file" || fail "no file from the print dialog"
    # Printed in the event loop: done once the program answers again.
    controls || fail "the program does not answer after printing"
    rm -f "$pdf"
    keys "$window" ctrl+F6
    if within 20 marked "Printed=.*"; then
      printed=$(sed -n 's/^Printed=//p' "$markers" | tr -d '\r')
      name=${printed%/*} groups=${printed##*/}
      info=$(pdfinfo "$pdf" 2>&1 || true)
      grep -Eq "^Pages: +$groups$" <<<"$info" && echo "ok: $groups pages printed" || fail "pages: $info"
      for ((page = 1; page <= groups; page++)); do
        pdftotext -f "$page" -l "$page" "$pdf" - | grep -qF "$name" \
          || fail "page $page should show the project's name \"$name\""
      done
    else
      fail "PrintReport did not return"
    fi
  else
    fail "no print dialog"
  fi
  stop
else
  echo "skipped: pdfinfo or pdftotext is not installed"
fi

echo "--- a script that does not compile: the program runs, the saved session log names the place"
printf 'procedure OnCreate;\nbegin\n  MIExtraScript1.Visible := ;\nend;\n' >"$t/script/KXMMain"
start PROJECT=Door
controls && kill -0 "$pid" && echo "ok: running" || fail "the program ended"
# "?" is the last menu: Alt selects the first one, Left goes round to it; its first
# item is "Session Log...", which opens the save dialog at once.
keys "$window" alt Left Return Return
if save=$(dialog '^Session Log'); then
  keys "$save" ctrl+a
  xdotool type --delay 20 "$t/out/session.log"
  xdotool key Return
  if within 10 test -s "$t/out/session.log"; then
    grep -Eq "Script error +$t/script/KXMMain:3:[0-9]+: " "$t/out/session.log" \
      && echo "ok: the saved log has the script error with its place" \
      || { fail "no script error line in the saved log"; cat "$t/out/session.log"; }
  else
    fail "the session log was not saved"
  fi
else
  fail "no save dialog for the session log"
fi
kill -0 "$pid" && echo "ok: still running" || fail "the program ended"
stop

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all passed"
