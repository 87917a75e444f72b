#!/usr/bin/env bash
# PageJourneysE2E.sh <kxmonitor> <sampledata> <source folder>
#
# Journeys of the pages a station shows, acted as the operator does against the real
# program under a virtual X server; what the pages show is read from the PDF the tool
# button "Save as..." writes:
#  (d) the project editor saves a new project from the one shown: afterwards the same
#      project is still shown;
#  (e) a point without a position on the part picture: the PDF of its page is the
#      same the first time and after a restart.
#  (f) the tree's menu over the root folder and a click on empty space in the tree:
#      the project shown stays shown (its PDF is written under its name).
#  (g) two field filters offered and a days window from the start: they stand above the
#      recent buttons, a filter typed narrows the file list; the SEQ and scan views show
#      their controls when first chosen.
# Exits 77 (skipped) when the X or PDF tools are not installed.
set -euo pipefail
program=$1 sampledata=$2 source=$3
. "$source/tests/e2e/e2e-support.sh"
. "$source/tests/e2e/journeys-support.sh"
require_tools Xvfb xdotool xwininfo import pdftotext pdftoppm "$python"

begin_journeys

# still_shown <pdf> <when>: the PDF of the tool button "Save as..." shows the example
# project under its node's name: the project is still the one shown.
still_shown() {
  if save_pdf Door.pdf "$1"; then
    grep -qF "Door and Bonnet LH" <<<"$(pdf_text "$1")" && echo "ok: the project is still shown $2" ||
      fail "the PDF does not show the project $2"
  fi
}

echo "--- (d) the project editor saves: the project shown stays shown"
new_station "$root/d" 10
start_program PROJECT=Door
# The tree's node "Door.seq", its menu, "New Project...": the editor opens with it.
click_control Tree/Door.seq 3 && click_control MITreeNewProject
if editor=$(other_window '^Project'); then
  click_control OKBtn # "Save and close"
  if save=$(other_window 'Save' "$editor"); then
    type_into "$save" ctrl+a
    xdotool type --delay 40 "DoorSet"
    xdotool key Return
    within 10 test -f "$t/SEQ/DoorSet.mseq" && echo "ok: the editor saved DoorSet.mseq" || fail "no project file saved"
    gone "$editor" || fail "the editor stays open after saving"
  else
    fail "no save dialog from the editor"
  fi
else
  fail "no project editor"
fi
still_shown "$t/out/d.pdf" "after the editor saved"
stop_program

echo "--- (e) a point without a position: the same page the first time and after a restart"
new_station "$root/e" 10
# D01 has no spot on the picture; no layout file remembers its table yet.
awk -F'\t' -v OFS='\t' '$3 == "D01" { $11 = -1 } { print }' "$t/SEQ/Door.seq" >"$t/out/Door.seq"
mv "$t/out/Door.seq" "$t/SEQ/Door.seq"
rm -f "$t/SEQ/Door.kxm"
for run in 1 2; do
  start_program PROJECT=Door PAGE=2
  save_pdf Door.pdf "$t/out/e$run.pdf" || true
  stop_program
  # The page of the front door, as text and as pixels.
  pdftotext -layout -f 2 -l 2 "$t/out/e$run.pdf" "$t/out/e$run.txt" 2>/dev/null || true
  pdftoppm -r 40 -f 2 -l 2 -png "$t/out/e$run.pdf" "$t/out/e$run" 2>/dev/null || true
done
grep -q "D01" "$t/out/e1.txt" 2>/dev/null && echo "ok: the point's table is on the page" || fail "no table of D01 on the page"
cmp -s "$t/out/e1.txt" "$t/out/e2.txt" && echo "ok: the same text after a restart" ||
  { fail "the page's text differs after a restart"; diff "$t/out/e1.txt" "$t/out/e2.txt" | head -n 20 || true; }
cmp -s "$t/out/e1-2.png" "$t/out/e2-2.png" && echo "ok: the same pixels after a restart" ||
  fail "the page's pixels differ after a restart"

echo "--- (f) the tree's menu over the root folder, a click on empty space: the project stays shown"
new_station "$root/f" 10
start_program PROJECT=Door
# The root folder is the row above the node shown, "Door.seq".
root_row=$(rows Tree | grep -B 1 -xF Tree/Door.seq | head -n 1 || true)
if [ -z "$root_row" ] || [ "$root_row" = Tree/Door.seq ]; then
  fail "no row above the node Door.seq in the tree: $(rows Tree | tr '\n' ' ')"
else
  click_control "$root_row" 3 && click_control MITreeNewProject # the editor on the root folder
  if editor=$(other_window '^Project'); then
    xdotool windowfocus --sync "$editor"
    control OKBtn >/dev/null || fail "the editor shows no buttons"
    xdotool key Escape
    gone "$editor" || fail "the editor stays open"
  else
    fail "no project editor from the root folder's menu"
  fi
  still_shown "$t/out/f1.pdf" "after the root folder's menu"
  # Empty space well below the tree's rows, inside the tree.
  x=0 tree_top=0 width=0 tree_height=0 last_top=0 row_height=0
  read -r x tree_top width tree_height < <(control Tree) || fail "no tree"
  read -r _ last_top _ row_height < <(control "$(rows Tree | tail -n 1)") || fail "no rows in the tree"
  below=$((last_top + 4 * row_height))
  if [ "$below" -lt $((tree_top + tree_height - row_height)) ]; then
    xdotool mousemove $((x + width / 2)) "$below" click 1
    still_shown "$t/out/f2.pdf" "after a click on empty space"
  else
    fail "no empty space below the tree's rows"
  fi
fi
stop_program

echo "--- (g) field filters, the days window and the views made when first shown"
new_station "$root/g" 10
set_station_key "Filter Count" 2
start_program PROJECT=Door DAYS=7
# top_of <control>: its y on the screen, or nothing when it is not shown.
top_of() { local y; read -r _ y _ _ < <(control "$1") && echo "$y"; }
days=$(top_of EditFilterDays || true) filter1=$(top_of ComboFilter1 || true)
filter2=$(top_of ComboFilter2 || true) recent=$(top_of Recent1Btn || true)
if [ -n "$days" ] && [ -n "$filter1" ] && [ -n "$filter2" ] && [ -n "$recent" ] &&
  [ "$days" -lt "$filter1" ] && [ "$filter1" -lt "$filter2" ] && [ "$filter2" -lt "$recent" ]; then
  echo "ok: the days window, then the two filters, then the recent buttons"
else
  fail "the files panel is not days, filters, recent: ${days:-none} ${filter1:-none} ${filter2:-none} ${recent:-none}"
fi
listed_control ComboFilter3 >/dev/null && fail "a third filter is shown"
file_rows() { rows FilesGrid | wc -l; }
some_files() { [ "$(file_rows)" -gt 0 ]; }
no_files() { [ "$(file_rows)" -eq 0 ]; }
within 30 some_files || fail "no files listed before filtering"
xdotool windowfocus --sync "$window"
click_control ComboFilter1 && xdotool type --delay 40 "no such value" && xdotool key Return
within 30 no_files && echo "ok: the filter narrows the file list" ||
  fail "the file list still shows $(file_rows) rows after filtering"
click_control BtnSEQ && control SEQGrid >/dev/null && echo "ok: the SEQ view shows its table" ||
  fail "no SEQ table after choosing the SEQ view"
click_control BtnScan && control ScanListBox >/dev/null && echo "ok: the scan view shows its list" ||
  fail "no scan list after choosing the scan view"
click_control BtnMonitor && control PaintBox >/dev/null && echo "ok: back on the page" || fail "no page after Monitor"
stop_program

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all passed"
