#!/usr/bin/env bash
# RenderExamplePages.sh <kxrender> <sampledata> <examples folder> <pdfinfo> <pdftotext>
#
# Renders every page of a copy of the example project, with sample measurements at a
# fixed time, to PNG images and one PDF file, and checks the files from outside: the
# PDF has one A4 landscape page per group and the project's name and the whole trace
# id on every page after the first (the page header), and showing the pages leaves the
# committed layout files as they are, their times included. Then the pages of a
# project folder that may only be read, and of one whose layout file cannot be read,
# are drawn all the same, and the user is told once; a full disk keeps the layout file
# and an earlier PDF and fails the run.
set -euo pipefail
kxrender=$1 sampledata=$2 examples=$3 pdfinfo=$4 pdftotext=$5
if [ ! -x "$pdfinfo" ] || [ ! -x "$pdftotext" ]; then
  echo "pdfinfo and pdftotext are needed (poppler-utils, see tools/install-deps.sh)"
  exit 77
fi

work=$(mktemp -d)
trap 'umount "$work/RoMount" "$work/Full" "$work/Short" 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$examples/SEQ" "$work/SEQ"
mkdir -p "$work/Data" "$work/Scans" "$work/out"
fail() { echo "FAILED: $*"; exit 1; }

now="2026-03-02 10:05"
# More than 100 measurements: the trace ids have the 13 digits the gauges write.
"$sampledata" "$work/SEQ/Door.seq" "$work/Data" --count 120 --until "2026-03-02 10:00" --seed 3 \
  --scans "$work/Scans" >/dev/null
render_in() {
  local seq=$1; shift
  "$kxrender" --project "$seq/Door.seq" --data-dir "$work/Data" --scan-dir "$work/Scans" --now "$now" "$@"
}
render() { render_in "$work/SEQ" "$@"; }
touch -d "2026-01-01 12:00" "$work"/SEQ/*.kxm

render --page all --png "$work/out/page.png" --pdf "$work/out/pages.pdf"
render --layout 3 --feature Gap --page 2 --png "$work/out/trend.png"
render --layout 12 --page 1 --png "$work/out/dashboard.png"

pages=3 # the groups "Front Page", "Front Door" and "Bonnet"
for image in "$work"/out/page-{1..3}.png "$work/out/trend.png" "$work/out/dashboard.png"; do
  [ -f "$image" ] || fail "no image $image"
  [ "$(head -c 8 "$image" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$image is no PNG"
  [ "$(stat -c %s "$image")" -gt 20000 ] || fail "$image is nearly empty"
done

info=$("$pdfinfo" "$work/out/pages.pdf")
echo "$info"
grep -Eq "^Pages: +$pages$" <<<"$info" || fail "the PDF should have $pages pages"
grep -Eq "^Page size: +841\.[0-9]+ x 595\.[0-9]+ pts \(A4\)" <<<"$info" || grep -Eq "^Page size: +842 x 595 pts \(A4\)" <<<"$info" \
  || fail "the pages should be A4 landscape"
grep -Eq "^Title: +Door and Bonnet LH$" <<<"$info" || fail "the PDF's title should be the project's name"
for page in $(seq 2 $pages); do
  "$pdftotext" -f "$page" -l "$page" "$work/out/pages.pdf" - | grep -q "Door and Bonnet LH" \
    || fail "page $page should show the project's name in its header"
done
"$pdftotext" -f 2 -l 2 "$work/out/pages.pdf" - | grep -q "Front Door" || fail "page 2 should show its group"

newest=$(ls "$work/Data" | sort | tail -1)
trace=$(head -1 "$work/Data/$newest" | cut -d';' -f2)
[ ${#trace} -eq 13 ] || fail "the newest trace id \"$trace\" should have 13 digits"
for page in $(seq 2 $pages); do
  "$pdftotext" -f "$page" -l "$page" "$work/out/pages.pdf" - | grep -qx "$trace" \
    || fail "page $page should show the trace id $trace on one line in its header"
done

diff -r "$examples/SEQ" "$work/SEQ" || fail "showing the pages changed the example's layout files"
for kxm in "$work"/SEQ/*.kxm; do
  [ "$(date -r "$kxm" '+%F %R')" = "2026-01-01 12:00" ] || fail "showing the pages touched $(basename "$kxm")"
done
echo "The example project renders: $pages pages."

# A project folder that stations may only read. A feature object's key is missing, so
# drawing its page wants to store its place. (Write bits cleared from the files stop
# the program's writes also when the test runs as root.)
cp -r "$examples/SEQ" "$work/ReadOnly"
sed -i '/^Door|Front Door|D03=/d' "$work/ReadOnly/Door.kxm"
cp -r "$work/ReadOnly" "$work/ReadOnly.before"
chmod -R a-w "$work/ReadOnly"
status=0
render_in "$work/ReadOnly" --page all --png "$work/out/ro.png" 2>"$work/ro.err" || status=$?
chmod -R u+w "$work/ReadOnly"
cat "$work/ro.err"
[ "$status" -eq 0 ] || fail "a read-only project folder should not stop the pages (exit $status)"
for page in 1 2 3; do
  [ "$(stat -c %s "$work/out/ro-$page.png")" -gt 20000 ] || fail "page $page of the read-only project is missing"
done
[ "$(grep -c 'Door.kxm' "$work/ro.err")" -eq 1 ] || fail "the read-only layout file should be reported once"
diff -r "$work/ReadOnly.before" "$work/ReadOnly" || fail "the read-only project's files changed"

# The same from a read-only mount, where it can be made (as root, with the right to
# mount): there every write fails, also the creation of files.
mkdir -p "$work/RoMount"
if [ "$(id -u)" -eq 0 ] && mount --bind "$work/ReadOnly.before" "$work/RoMount" 2>/dev/null; then
  if mount -o remount,ro,bind "$work/RoMount" 2>/dev/null; then
    status=0
    render_in "$work/RoMount" --page 2 --png "$work/out/mount.png" 2>"$work/mount.err" || status=$?
    cat "$work/mount.err"
    [ "$status" -eq 0 ] || fail "a read-only mount should not stop the page (exit $status)"
    [ "$(stat -c %s "$work/out/mount.png")" -gt 20000 ] || fail "the page from the read-only mount is missing"
    [ "$(grep -c 'Door.kxm' "$work/mount.err")" -eq 1 ] || fail "the read-only mount should be reported once"
  fi
  umount "$work/RoMount"
  diff -r "$work/ReadOnly" "$work/ReadOnly.before" || fail "the files under the read-only mount changed"
fi

# A project folder on a full disk, and a PDF onto a disk a few KB short of it (as root,
# with the right to mount): the pages are drawn, the layout file and the earlier PDF
# keep every byte, and the exit status says that something was not stored.
mkdir -p "$work/Full" "$work/Short"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=256k tmpfs "$work/Full" 2>/dev/null; then
  cp -r "$work/ReadOnly.before/." "$work/Full/"
  cp "$work/Full/Door.kxm" "$work/full.before"
  dd if=/dev/zero of="$work/Full/filler" bs=4k 2>/dev/null || true
  status=0
  render_in "$work/Full" --page 2 --png "$work/out/full.png" 2>"$work/full.err" || status=$?
  cat "$work/full.err"
  [ "$status" -eq 1 ] || fail "a layout file the disk refused should end kxrender with status 1 (exit $status)"
  [ "$(stat -c %s "$work/out/full.png")" -gt 20000 ] || fail "the page from the full disk is missing"
  cmp -s "$work/full.before" "$work/Full/Door.kxm" ||
    fail "Door.kxm on the full disk changed ($(wc -l <"$work/Full/Door.kxm") lines)"
  grep -q "No space left on device" "$work/full.err" || fail "the full disk is not named"
  umount "$work/Full"

  size=$(stat -c %s "$work/out/pages.pdf")
  mount -t tmpfs -o size=$((size + 65536)) tmpfs "$work/Short"
  echo "the earlier PDF" >"$work/Short/pages.pdf"
  dd if=/dev/zero of="$work/Short/filler" bs=4k 2>/dev/null || true
  truncate -s -$(((size - 2048) / 4096 * 4096)) "$work/Short/filler"
  status=0
  render --pdf "$work/Short/pages.pdf" >"$work/short.out" 2>"$work/short.err" || status=$?
  cat "$work/short.out" "$work/short.err"
  [ "$status" -eq 1 ] || fail "a PDF the disk could not take should end kxrender with status 1 (exit $status)"
  [ "$(cat "$work/Short/pages.pdf")" = "the earlier PDF" ] || fail "the earlier PDF was replaced"
  [ "$(ls -A "$work/Short" | tr '\n' ' ')" = "filler pages.pdf " ] || fail "left behind: $(ls -A "$work/Short")"
  ! grep -q "pages written" "$work/short.out" || fail "kxrender said the pages were written"
  umount "$work/Short"
  echo "A full disk changes no file and fails the run."
fi

# A layout file that cannot be read: a FIFO in its place. The page is drawn without
# its objects; the FIFO stays.
cp -r "$examples/SEQ" "$work/Fifo"
rm "$work/Fifo/Door.kxm"
mkfifo "$work/Fifo/Door.kxm"
status=0
timeout 60 "$kxrender" --project "$work/Fifo/Door.seq" --data-dir "$work/Data" --now "$now" --page 2 \
  --png "$work/out/fifo.png" 2>"$work/fifo.err" || status=$?
cat "$work/fifo.err"
[ "$status" -eq 0 ] || fail "a FIFO as layout file should not stop the page (exit $status)"
[ "$(stat -c %s "$work/out/fifo.png")" -gt 20000 ] || fail "the page with the FIFO as layout file is missing"
[ "$(grep -c 'cannot be read' "$work/fifo.err")" -eq 1 ] || fail "the unreadable layout file should be reported once"
[ -p "$work/Fifo/Door.kxm" ] || fail "the FIFO was replaced"
echo "Read-only and unreadable project folders render."
