#!/usr/bin/env bash
# tools/runfolder.sh <program folder> <run folder> <SEQ folder> <data folder> <scan folder> [language]
#
# Prepares a program folder so that the program found there starts on a project: a
# "sysdata" profile beside the program names <run folder> as its program data folder,
# and the station's settings file there (Config/<host name>.ini) opens the given
# folders. An existing settings file is kept (it holds what the user changed), only
# its folders are set again; [language] (a language code: 9 English, 7 German) is set
# when given. Used by run.sh, the screenshot tool and the end-to-end tests.
set -euo pipefail
[ $# -ge 5 ] || { echo "usage: $0 <program folder> <run folder> <SEQ folder> <data folder> <scan folder> [language]" >&2; exit 2; }
bin=$(realpath "$1"); run=$(realpath -m "$2")
seq=$(realpath "$3"); data=$(realpath -m "$4"); scans=$(realpath -m "$5"); language=${6:-}
mkdir -p "$run/Config" "$data" "$scans"

printf '[Run]\r\nProgDataDir=%s\r\n' "$run" > "$bin/sysdata"

station="$run/Config/$(hostname).ini"
set_key() { # set_key <key> <value>: in section [Settings], replacing the key when present
  local key=$1 value=$2
  if [ ! -f "$station" ]; then printf '[Settings]\r\n' > "$station"; fi
  if grep -qi "^$key=" "$station"; then
    KEY="$key" VALUE="$value" perl -i -pe 's/^\Q$ENV{KEY}\E=.*?(\r?)$/$ENV{KEY}=$ENV{VALUE}$1/i' "$station"
  else
    KEY="$key" VALUE="$value" perl -i -pe '$_ .= "$ENV{KEY}=$ENV{VALUE}\r\n" if /^\[Settings\]/i' "$station"
  fi
}
set_key "SEQ Directory" "$seq"
set_key "Data Directory" "$data"
set_key "Scan Directory" "$scans"
[ -z "$language" ] || set_key "Language" "$language"
