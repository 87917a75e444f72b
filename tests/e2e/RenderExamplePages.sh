#!/usr/bin/env bash
# RenderExamplePages.sh <kxrender> <sampledata> <examples folder> <pdfinfo> <pdftotext>
#
# Renders every page of a copy of the example project, with sample measurements at a
# fixed time, to PNG images and one PDF file, and checks the files from outside: the
# PDF has one A4 landscape page per group and the project's name on every page after
# the first (the page header), and showing the pages leaves the committed layout files
# as they are.
set -euo pipefail
kxrender=$1 sampledata=$2 examples=$3 pdfinfo=$4 pdftotext=$5
if [ ! -x "$pdfinfo" ] || [ ! -x "$pdftotext" ]; then
  echo "pdfinfo and pdftotext are needed (poppler-utils, see tools/install-deps.sh)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$examples/SEQ" "$work/SEQ"
mkdir -p "$work/Data" "$work/Scans" "$work/out"
fail() { echo "FAILED: $*"; exit 1; }

now="2026-03-02 10:05"
"$sampledata" "$work/SEQ/Door.seq" "$work/Data" --count 60 --until "2026-03-02 10:00" --seed 3 \
  --scans "$work/Scans" >/dev/null
render() {
  "$kxrender" --project "$work/SEQ/Door.seq" --data-dir "$work/Data" --scan-dir "$work/Scans" --now "$now" "$@"
}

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

diff -r "$examples/SEQ" "$work/SEQ" || fail "showing the pages changed the example's layout files"
echo "The example project renders: $pages pages."
