#!/usr/bin/env bash
# Installs the Debian packages that cross-build the game for Windows (mingw-w64 with
# POSIX threads), pack its installer (wixl) and run it and its tests under wine.
# Idempotent: when every package is already there it returns at once.
set -euo pipefail

PACKAGES=(
  cmake ninja-build
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-tools
  wine wine64 fonts-wine pulseaudio pulseaudio-utils
  googletest
  xvfb xdotool x11-utils x11-apps imagemagick zip
  wixl msitools faketime
)

# shellcheck source=tools/apt-missing.sh
source "$(dirname "$0")/apt-missing.sh"
apt_install_missing "${PACKAGES[@]}"
