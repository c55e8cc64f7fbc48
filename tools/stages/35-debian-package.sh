#!/usr/bin/env bash
# The Debian package: built by tools/build-deb.sh (dpkg-buildpackage), then checked by
# tests/package/test_deb.sh (lintian on the .changes, contents, copyright, debug symbols,
# the unpacked game in Xvfb, desktop tools, the manual page), then installed and checked
# by its own tests (debian/tests) under autopkgtest.
# Usage: 35-debian-package.sh [install|build|test|all]   (install: what it needs, nothing else)
# ci: install install
# ci: build build jobs=2/7 after=install
# ci: test e2e lane=desktop
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/stages/load.sh
phase=${1:-all}

PACKAGES=(lintian man-db dpkg-dev desktop-file-utils appstream xvfb xdotool x11-utils x11-apps imagemagick binutils
  autopkgtest)
# shellcheck source=tools/apt-missing.sh
source tools/apt-missing.sh
apt_install_missing "${PACKAGES[@]}"
if [ "$phase" = install ]; then exec bash tools/build-deb.sh --deps; fi

if [ "$phase" != test ]; then
  deb=$(bash tools/build-deb.sh build-deb | tail -n 1)
  # For the test phase, beside the build (a file in the source tree would go into the
  # source package).
  echo "$deb" >build-deb/deb-path.txt
fi
if [ "$phase" != build ]; then
  test_load_start
  deb=$(cat build-deb/deb-path.txt)
  # The test finds its probes with the geometry tool of the test build (the package has
  # none); the Release stage has built it, or it is built here. A folder the Release stage
  # configured is not configured again: its tests may be running.
  [ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "${KALVERN_JOBS:-$(nproc)}" --target kalvern_geometry >/dev/null
  KALVERN_BUILD_DIR=$PWD/build-deb KALVERN_GEOMETRY=$PWD/build/kalvern_geometry \
    bash tests/package/test_deb.sh "$deb"
  bash tests/package/autopkgtest.sh "${deb%.deb}.changes"
fi
