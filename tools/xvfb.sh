# Sourced by the screenshot tool and the end-to-end tests: a virtual X server on a
# free display number, without a window manager, ended with the calling script.
#
#   start_xvfb [WIDTHxHEIGHT]   starts it and exports DISPLAY
#   wait_for_window <name> [s]  waits until a window of that name is mapped; prints its id
#   stop_xvfb                   ends it (done on exit unless the caller has an
#                               exit trap of its own, which must call it)

start_xvfb() {
  local size=${1:-1600x900}
  local fifo
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/xvfb.XXXXXX")
  mkfifo "$fifo"
  # Xvfb picks the free display number itself and names it through -displayfd.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -nolisten unix-abstract 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local number=""
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "xvfb: the virtual X server did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  # A caller's own exit trap stays: replacing it would leave its clean-up undone.
  [ -n "$(trap -p EXIT)" ] || trap stop_xvfb EXIT
}

stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}

wait_for_window() {
  local name=$1 seconds=${2:-30} id=""
  local tries=$((seconds * 10))
  for _ in $(seq "$tries"); do
    id=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
