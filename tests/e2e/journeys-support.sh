# Sourced by the journeys (end-to-end tests that act as an operator does), after
# e2e-support.sh: a station of its own, the program started and ended, the mouse and
# keys, what the window shows (pixel probes) and the pages it writes as PDF.
#
#   begin_journeys                        $root, a user of its own, the X server
#   new_station <folder> [sample count]   a program folder, the example project, its
#                                         samples; sets $t, $station, $user_ini
#   set_station_key <key> <value>         a key of the station's settings
#   start_program <args...>               starts it at 0,0 1280x800, waits for its
#                                         window; sets $pid and $window
#   start_program_limited <n> <args...>   the same, with at most n open files
#   stop_program                          SIGTERM, counts a failure unless it ends
#                                         with status 0 within 30 s
#   click <x> <y> [button]                a click into the main window
#   red_pixels                            pixels of the page warning's red in the
#                                         main window now
#   list_row_y <n>                        where row n of the file list is (all rows
#                                         chosen)
#   save_pdf <proposed name> <file>       the tool button "Save as..." and its file
#                                         dialog: the project's pages as PDF, under
#                                         the name proposed, then moved to <file>
#   pdf_text <file>                       the text of a PDF, pages in order
#   measurement <name> <trace> [seconds]  a new measurement file in the data folder
#                                         with its own trace id, stamped now (+ s)
#   other_window [pattern] [id]           a dialog: a visible window of that name,
#                                         neither the main window nor <id>
#   within <seconds> <command...>         waits until the command succeeds
python=/usr/bin/python3

# A temporary folder $root for the stations, a user of its own and the virtual X
# server, all gone when the script ends (a program still running is killed).
begin_journeys() {
  root=$(mktemp -d)
  trap end_journeys EXIT
  use_own_user "$root/home"
  start_xvfb 1280x800
}

end_journeys() {
  local status=${1:-$?}
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true
  stop_xvfb "$status"
  rm -rf "$root"
}

within() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 10; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

new_station() {
  t=$1
  mkdir -p "$t/bin" "$t/home" "$t/out"
  cp "$program" "$t/bin/kxmonitor"
  cp -r "$source/examples/SEQ" "$t/SEQ"
  mkdir -p "$t/Data"
  # One measurement kept aside: the model of the ones that arrive later.
  "$sampledata" "$t/SEQ/Door.seq" "$t/stock" --count 1 --until now --seed 9 >/dev/null
  if [ "${2:-0}" -gt 0 ]; then
    "$sampledata" "$t/SEQ/Door.seq" "$t/Data" --count "$2" --until now --seed 5 >/dev/null
  fi
  "$source/tools/runfolder.sh" "$t/bin" "$t/pd" "$t/SEQ" "$t/Data" "$t/Scans" 9
  station="$t/pd/Config/$(hostname).ini"
  user_ini="$t/home/.config/Zel/KX Monitor/User.ini"
}

set_station_key() {
  KEY="$1" VALUE="$2" perl -i -pe '$_ .= "$ENV{KEY}=$ENV{VALUE}\r\n" if /^\[Settings\]/i' "$station"
}

pid="" window=""
start_program() {
  "$t/bin/kxmonitor" LEFT=0 TOP=0 WIDTH=1280 HEIGHT=800 "$@" >>"$t/kxmonitor.log" 2>&1 &
  pid=$!
  wait_for_program "$@"
}

start_program_limited() {
  local limit=$1
  shift
  (ulimit -n "$limit" && exec "$t/bin/kxmonitor" LEFT=0 TOP=0 WIDTH=1280 HEIGHT=800 "$@") >>"$t/kxmonitor.log" 2>&1 &
  pid=$!
  wait_for_program "$@"
}

wait_for_program() {
  if ! window=$(wait_for_window "KX Monitor" 30); then
    tail -n 40 "$t/kxmonitor.log"
    fail "no main window for: $*"
    return 1
  fi
  sleep 1 # the start parameters apply at the first show
}

stop_program() {
  kill -TERM "$pid" 2>/dev/null || true
  local i status=0
  # generous: a loaded CI machine runs the sanitizer build slowly
  for ((i = 0; i < 600; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "the program did not end on SIGTERM"
    tail -n 40 "$t/kxmonitor.log"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { fail "exit status $status after SIGTERM"; tail -n 40 "$t/kxmonitor.log"; }
  pid=""
}

# The main window's layout at 1280x800 without a window manager: the tool buttons of
# the top band, 50 pixels each, below the menu bar.
ToolSave="75 49"
ToolTimer="188 49"

click() {
  xdotool mousemove --window "$window" "$1" "$2" click "${3:-1}"
  sleep 0.3
}

# probe <python statements>: run on the main window as it is drawn now, with its width
# w, height h and px(x, y) -> (r, g, b); they print what they find.
probe() {
  local shot="$t/out/shot.ppm"
  import -window "$window" -depth 8 "$shot" 2>/dev/null
  "$python" - "$shot" "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
# P6, width, height, maxval, then the pixels
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace(): pos += 1
    start = pos
    while not data[pos:pos + 1].isspace(): pos += 1
    fields.append(data[start:pos])
w, h = int(fields[1]), int(fields[2])
pixels = data[pos + 1:]
def px(x, y):
    i = 3 * (y * w + x)
    return pixels[i], pixels[i + 1], pixels[i + 2]
def near(p, q, tolerance=16):
    return max(abs(a - b) for a, b in zip(p, q)) <= tolerance
exec(sys.argv[2])
PY
}

red_pixels() {
  probe '
print(sum(1 for y in range(h) for x in range(w) if near(px(x, y), (0xAF, 0x15, 0x1B), 60)))'
}

# The y of the centre of row <n> (0 the first) of the file list, whose rows are 24
# pixels high and drawn in the selection colour while chosen (all are, at the start):
# the longest run of that colour down the window, beside the file names.
list_row_y() {
  local top
  top=$(probe '
chosen = [near(px(138, y), (0x5B, 0x7D, 0x9D)) for y in range(h)]
best, start = (0, -1), None
for y in range(h + 1):
    if y < h and chosen[y]:
        start = y if start is None else start
    elif start is not None:
        best, start = max(best, (y - start, start)), None
print(best[1])')
  echo $((top + 12 + 24 * $1))
}

# The id of a visible window whose name matches the pattern and that is neither the
# main window nor the one with the id given second, waiting up to 30 s.
other_window() {
  local i id
  for ((i = 0; i < 300; i++)); do
    id=$(xdotool search --onlyvisible --name "${1:-.}" 2>/dev/null | grep -vx -e "$window" -e "${2:-$window}" |
      head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

save_pdf() {
  # The dialog proposes the tree node's name with ".pdf" in the SEQ folder; the
  # operator takes it with Enter (typing a path into it races with a busy window).
  local proposed="$t/SEQ/$1" file=$2 dialog
  rm -f "$proposed" "$file"
  click $ToolSave
  if ! dialog=$(other_window); then
    fail "no file dialog after Save as..."
    show_windows
    return 1
  fi
  xdotool windowfocus --sync "$dialog"
  sleep 0.5
  xdotool key Return
  within 30 test -s "$proposed" || { fail "no PDF written to $proposed"; return 1; }
  sleep 0.5 # written under another name and renamed: complete once it is there
  mv "$proposed" "$file"
}

# What a check that found no window was up against: the visible windows and the
# program's last words.
show_windows() {
  local id
  echo "visible windows:"
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    echo "  $id \"$(xdotool getwindowname "$id" 2>/dev/null)\" $(xdotool getwindowgeometry "$id" 2>/dev/null | tr -s ' \n' ' ')"
  done
  kill -0 "$pid" 2>/dev/null && echo "the program runs" || echo "the program has ended"
  tail -n 20 "$t/kxmonitor.log"
}

pdf_text() {
  pdftotext -layout "$1" - 2>/dev/null
}

measurement() {
  local name=$1 trace=$2 later=${3:-0} model
  model=$(ls "$t/stock" | head -n 1)
  local day time
  day=$(date -d "+$later seconds" +%m/%d/%Y)
  time=$(date -d "+$later seconds" +%H%M%S)
  # SEQ name; trace; date; time; ... as the example's format file says
  awk -F';' -v OFS=';' -v trace="$trace" -v day="$day" -v time="$time" \
    '{ $2 = trace; $3 = day; $4 = time; print }' "$t/stock/$model" >"$t/out/$name.tmp"
  mv "$t/out/$name.tmp" "$t/Data/$name"
  touch -d "+$later seconds" "$t/Data/$name"
}
