#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on its
# seed corpus (fuzz/corpus/<target>/): the corpus is replayed first, then mutated for
# the rest of the time. Each target has a core of its own: at most KX_FUZZ_JOBS
# targets (default: the number of cores) run at once, so a run lasts about
# ceil(targets / jobs) x seconds.
# Usage: run-fuzz.sh [seconds per target, default 120]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
jobs=${KX_FUZZ_JOBS:-$(nproc)}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs"

targets=$(find "$build/fuzz" -maxdepth 1 -type f -name '*Fuzz' -perm -u+x | sort)
[ -z "$targets" ] && { echo "No fuzz targets."; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Inputs that break a target are kept where they outlive the run.
artifacts="$build/artifacts"
mkdir -p "$artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

run_target() {
  local target=$1 name corpus
  name=$(basename "$target")
  corpus="$work/$name"; mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -artifact_prefix="$artifacts/$name-" "$corpus" >"$work/$name.log" 2>&1; then
    echo "fuzz $name: clean ($(grep -o 'Done [0-9]* runs' "$work/$name.log" | tail -1 | cut -d' ' -f2) runs)"
    touch "$work/$name.clean"
  fi
}

running=0
for t in $targets; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
wait

failed=0
for t in $targets; do
  name=$(basename "$t")
  if [ ! -e "$work/$name.clean" ]; then
    echo "fuzz $name: FAILED"; tail -40 "$work/$name.log"
    ls "$artifacts/$name-"* 2>/dev/null | sed 's/^/  input: /' || true
    failed=1
  fi
done
exit $failed
