# Sourced by the screenshot tool and the end-to-end tests: a virtual X server on a
# free display number, without a window manager, ended with the calling script.
#
#   start_xvfb [WIDTHxHEIGHT]   starts it and exports DISPLAY
#   wait_for_window <name> [s]  waits until a window of that name is mapped; prints its id
#   xvfb_report                 the server's state (running, or its exit status and when
#                               it ended) and its log, on stderr
#   xvfb_check                  one line on stderr if the server has ended, else nothing
#   stop_xvfb [status]          ends it, reporting it first when the status given is not
#                               0 (default $?: the script's own exit status when it is
#                               the first thing an exit trap runs) or when the server
#                               had ended by itself; done on exit unless the caller
#                               has an exit trap of its own, which must call it
#
# Why the server is started as it is:
# - -noreset: by default it resets when its last client leaves, and every client that
#   connects in the moment of that reset is dropped at once ("could not connect to
#   display"). Between two program starts only wait_for_window's short xdotool
#   connections come and go, so on a loaded machine a program's start now and then
#   landed in a reset and aborted.
# - -displayfd: it takes the first display number whose sockets are free and names it.
#   Its abstract socket is bound first and cannot be taken twice, so servers started
#   in parallel never share a number, and clients try that socket first.
# - Its output and its exit status go to a folder of its own, for xvfb_report.

XVFB_PID="" XVFB_DIR="" XVFB_WATCH=""

start_xvfb() {
  local size=${1:-1600x900} number="" i
  XVFB_DIR=$(mktemp -d "${TMPDIR:-/tmp}/xvfb.XXXXXX")
  mkfifo "$XVFB_DIR/display"
  # A watcher of its own writes down how and when the server ended, and ends it when
  # the calling script has gone without doing so (killed, or its exit trap failed).
  # It holds none of the script's output, so nothing waits for it.
  (
    Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -nolisten tcp \
      3>"$XVFB_DIR/display" >"$XVFB_DIR/log" 2>&1 &
    server=$!
    echo "$server" >"$XVFB_DIR/pid"
    state=R
    while [ "$state" != Z ] && read -r _ _ state _ <"/proc/$server/stat"; do
      kill -0 $$ 2>/dev/null || kill "$server" 2>/dev/null || true
      sleep 1
    done
    status=0
    wait "$server" || status=$?
    echo "$status $(date +%T.%N)" >"$XVFB_DIR/end"
    kill -0 $$ 2>/dev/null || rm -rf "$XVFB_DIR"
  ) </dev/null >/dev/null 2>&1 &
  XVFB_WATCH=$!
  read -r -t 20 number <"$XVFB_DIR/display" || true
  for ((i = 0; i < 100; i++)); do [ -s "$XVFB_DIR/pid" ] && break; sleep 0.1; done
  XVFB_PID=$(cat "$XVFB_DIR/pid" 2>/dev/null || true)
  if [ -z "$number" ]; then
    echo "xvfb: the virtual X server did not start" >&2
    xvfb_report
    return 1
  fi
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  # A caller's own exit trap stays: replacing it would leave its clean-up undone.
  [ -n "$(trap -p EXIT)" ] || trap stop_xvfb EXIT
}

# "ended by HH:MM:SS.N with exit status N" (or "... killed by signal NAME") once the
# server has ended; nothing while it runs. Its watcher looks once a second: a server
# that has just ended is given that long to be written down.
xvfb_end() {
  local status when state="" i
  [ -n "$XVFB_DIR" ] || return 0
  for ((i = 0; i < 30; i++)); do
    [ ! -s "$XVFB_DIR/end" ] || break
    state=Z
    [ -z "$XVFB_PID" ] || read -r _ _ state _ 2>/dev/null <"/proc/$XVFB_PID/stat" || state=Z
    [ "$state" = Z ] || return 0
    sleep 0.1
  done
  [ -s "$XVFB_DIR/end" ] || { echo "ended, how is unknown"; return 0; }
  read -r status when <"$XVFB_DIR/end"
  if [ "$status" -gt 128 ]; then
    echo "ended by $when, killed by signal $(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128)))"
  else
    echo "ended by $when with exit status $status"
  fi
}

xvfb_check() {
  local end
  end=$(xvfb_end)
  [ -z "$end" ] || echo "xvfb: the virtual X server ${DISPLAY:-} (pid $XVFB_PID) has $end" >&2
}

xvfb_report() {
  [ -n "$XVFB_DIR" ] || return 0
  local end
  end=$(xvfb_end)
  {
    echo "xvfb: the virtual X server ${DISPLAY:-} (pid ${XVFB_PID:-none}) ${end:+has }${end:-is running (now $(date +%T.%N))}"
    if [ -s "$XVFB_DIR/log" ]; then
      echo "xvfb: its log, the last 60 lines (\"server already running\": display numbers passed over as taken):"
      tail -n 60 "$XVFB_DIR/log" | sed 's/^/  | /'
    else
      echo "xvfb: its log is empty"
    fi
  } >&2
}

stop_xvfb() {
  local status=${1:-$?}
  [ -n "$XVFB_DIR" ] || return 0
  if [ "$status" -ne 0 ] || [ -s "$XVFB_DIR/end" ]; then
    xvfb_report
  fi
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_WATCH" 2>/dev/null || true
  rm -rf "$XVFB_DIR"
  XVFB_PID="" XVFB_DIR="" XVFB_WATCH=""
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
