#!/usr/bin/env bash
# Installs the Debian packages KX Monitor needs to build, test and run; quick when
# everything is there. Used by ./run.sh and ./test.sh.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  clang libclang-rt-14-dev            # fuzz targets (libFuzzer)
  qt6-base-dev qt6-svg-dev libgl-dev
  qt6-translations-l10n               # Qt's own dialogs and buttons in the user's language
  libzip-dev zlib1g-dev libcurl4-openssl-dev
  python3-aiosmtpd openssl            # the mail tests' SMTP server and its certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fonts-dejavu-core
  xvfb xauth poppler-utils
  xdotool x11-utils imagemagick       # end-to-end tests and screenshots of the main window
  python3                             # the TCP clients of the live refresh end-to-end test
  unzip                               # the project archive tests list entries as users see them
  xdg-utils                           # opening documents and URLs from scripts
  fp-compiler                         # differential tests of the script engine against Free Pascal
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
