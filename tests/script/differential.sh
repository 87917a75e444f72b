#!/usr/bin/env bash
# Differential test of the script engine: every programs/*.pas is compiled by Free
# Pascal (-Mdelphi) and run by the engine (kxscript); both outputs must agree byte for
# byte. A program with a <name>.expected file is where the dialect differs on purpose:
# the engine's output is compared with that file instead. Exit 77 (skipped) without fpc.
# Usage: differential.sh <kxscript> <programs folder> <work folder>
set -uo pipefail
kxscript=$1 programs=$2 work=$3
command -v fpc >/dev/null || { echo "fpc not installed: skipped"; exit 77; }
mkdir -p "$work"
failed=0
for src in "$programs"/*.pas; do
  name=$(basename "$src" .pas)
  ours=$("$kxscript" "$src" 2>&1)
  if [ -f "$programs/$name.expected" ]; then
    expected=$(cat "$programs/$name.expected")
    what="expected output"
  else
    if ! fpc -Mdelphi -FE"$work" -o"$work/$name" "$src" >"$work/$name.log" 2>&1; then
      echo "FAIL $name: fpc could not compile it"; cat "$work/$name.log"; failed=1; continue
    fi
    expected=$("$work/$name" 2>&1)
    what="fpc"
  fi
  if [ "$ours" == "$expected" ]; then
    echo "ok   $name"
  else
    echo "FAIL $name (engine vs $what):"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$ours") | head -40
    failed=1
  fi
done
exit $failed
