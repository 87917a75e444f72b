# Sourced by the end-to-end tests of the real program, after they have read their
# arguments; brings the virtual X server's functions (tools/xvfb.sh) with it.
#
#   require_tools <tool...>  exits 77 (skipped) unless every tool is installed
#   use_own_user <folder>    HOME and the XDG folders below <folder>, so nothing of the
#                            real user's is read or written; the X11 platform, C.UTF-8
#   fail <text>              reports a failed check and counts it in $failures, and
#                            says so if the virtual X server has ended
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/xvfb.sh"

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

use_own_user() {
  local home=$1
  mkdir -p "$home"
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
  export XDG_RUNTIME_DIR="$home/runtime" XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=xcb LANG=C.UTF-8
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
  xvfb_check
}
