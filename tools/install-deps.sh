#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and benchmarks need.
# Idempotent: when every package is already there it returns at once.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcairo2-dev libxtst-dev
  xvfb xdotool x11-utils x11-apps x11-xkb-utils imagemagick sox pulseaudio pulseaudio-utils strace
  desktop-file-utils appstream
)

# shellcheck source=tools/apt-missing.sh
source "$(dirname "$0")/apt-missing.sh"
apt_install_missing "${PACKAGES[@]}"
