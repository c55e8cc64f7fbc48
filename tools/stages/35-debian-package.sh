#!/usr/bin/env bash
# The Debian package: built by tools/build-deb.sh (dpkg-buildpackage), then checked by
# tests/package/test_deb.sh (lintian on the .changes, contents, copyright, debug symbols,
# the unpacked game in Xvfb, desktop tools, the manual page).
set -euo pipefail
cd "$(dirname "$0")/../.."

PACKAGES=(lintian man-db dpkg-dev desktop-file-utils appstream xvfb xdotool x11-utils x11-apps imagemagick binutils)
# shellcheck source=tools/apt-missing.sh
source tools/apt-missing.sh
apt_install_missing "${PACKAGES[@]}"

deb=$(bash tools/build-deb.sh build-deb | tail -n 1)
# The test finds its probes with the geometry tool of the test build (the package has none).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "${KALVERN_JOBS:-$(nproc)}" --target kalvern_geometry >/dev/null
KALVERN_BUILD_DIR=$PWD/build-deb KALVERN_GEOMETRY=$PWD/build/kalvern_geometry \
  bash tests/package/test_deb.sh "$deb"
