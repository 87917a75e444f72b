# Sourced by the journeys (end-to-end tests that act as an operator does), after
# e2e-support.sh: a station of its own, the program started and ended, the mouse and
# keys, what the window shows (pixel probes) and the pages it writes as PDF.
#
#   begin_journeys                        $root, a user of its own, the X server
#   new_station <folder> [sample count]   a station (example_station) with a
#                                         measurement kept aside; sets $t, $station,
#                                         $user_ini
#   start_program <args...>               starts it at 0,0 1280x800, waits for its
#                                         window laid out so; sets $pid and $window
#   start_program_limited <n> <args...>   the same, with at most n open files
#   stop_program                          SIGTERM, counts a failure unless it ends
#                                         with status 0 within 60 s
#   red_pixels                            pixels of the page warning's red in the
#                                         main window now
#   save_pdf <proposed name> <file>       the tool button "Save as..." and its file
#                                         dialog: the project's pages as PDF, under
#                                         the name proposed, then moved to <file>
#   pdf_text <file>                       the text of a PDF, pages in order
#   pdf_has <file> <text>                 the PDF shows the text
#   pdf_shows <proposed name> <file> <text>   save_pdf until the PDF shows the text,
#                                         for up to 30 s
#   measurement <name> <trace> [seconds]  a new measurement file in the data folder
#                                         with its own trace id, stamped now (+ s)
#   other_window [pattern] [id]           a dialog: a visible window of that name,
#                                         neither the main window nor <id>
#   gone <id>                             waits until the window is no longer shown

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

new_station() {
  t=$1
  example_station "$t" "${2:-0}"
  # One measurement kept aside: the model of the ones that arrive later.
  "$sampledata" "$t/SEQ/Door.seq" "$t/stock" --count 1 --until now --seed 9 >/dev/null
  user_ini="$t/home/.config/Zel/KX Monitor/User.ini"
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

# The start parameters apply at the first show: the window is placed once the program
# lists it at 0,0 1280x800.
wait_for_program() {
  if ! window=$(wait_for_window "KX Monitor" 30); then
    tail -n 40 "$t/kxmonitor.log"
    fail "no main window for: $*"
    return 1
  fi
  within 30 main_window_placed || fail "the main window is not placed at 0,0 1280x800: $(control MainForm)"
}
main_window_placed() { [ "$(listed_control MainForm)" = "0 0 1280 800" ]; }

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

# type_into <dialog> <keys...>: the keys into the dialog's file name, once the dialog
# has the focus and shows the field (there is no window manager to give the focus).
type_into() {
  local dialog=$1
  shift
  xdotool windowfocus --sync "$dialog"
  control fileNameEdit >/dev/null || { fail "no file name field in the dialog"; return 1; }
  xdotool key "$@"
}

gone() { within 30 sh -c "! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx '$1'"; }

save_pdf() {
  # The dialog proposes the tree node's name with ".pdf" in the SEQ folder; the
  # operator takes it with Enter (typing a path into it races with a busy window).
  local proposed="$t/SEQ/$1" file=$2 dialog
  rm -f "$proposed" "$file"
  click_control ToolBtnSave || return 1
  if ! dialog=$(other_window); then
    fail "no file dialog after Save as..."
    show_windows
    return 1
  fi
  type_into "$dialog" Return || return 1
  # Written under another name and renamed: complete once it is there.
  within 30 test -s "$proposed" || { fail "no PDF written to $proposed"; return 1; }
  gone "$dialog" || fail "the file dialog stays open"
  mv "$proposed" "$file"
}

pdf_has() { grep -qF -- "$2" <<<"$(pdf_text "$1")"; }

# Saved again while the pages do not show the text: a busy machine may be a tick late.
pdf_shows() {
  local until=$((SECONDS + 30))
  while save_pdf "$1" "$2"; do
    pdf_has "$2" "$3" && return 0
    [ "$SECONDS" -lt "$until" ] || return 1
  done
  return 1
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
