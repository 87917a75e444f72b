#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on its
# seed corpus (fuzz/corpus/<target>/), several at once. Usage: run-fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

targets=$(find "$build/fuzz" -maxdepth 1 -type f -name '*Fuzz' -perm -u+x | sort)
[ -z "$targets" ] && { echo "No fuzz targets."; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
pids=()
for t in $targets; do
  name=$(basename "$t")
  corpus="$work/$name"; mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  ( "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="$work/$name-" "$corpus" >"$work/$name.log" 2>&1 \
      && echo "fuzz $name: clean" ) &
  pids+=("$!:$name")
done
failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; name=${entry#*:}
  if ! wait "$pid"; then
    echo "fuzz $name: FAILED"; tail -40 "$work/$name.log"; failed=1
  fi
done
exit $failed
