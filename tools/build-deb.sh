#!/usr/bin/env bash
# Builds the Debian package: a Release build with Debian's paths (the game in /usr/games)
# and its hardening flags, packed by CPack. Prints the path of the .deb it wrote.
# Usage: tools/build-deb.sh [build-folder]   (default build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
build=${1:-build-deb}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKALVERN_TESTS=OFF -DKALVERN_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "${KALVERN_JOBS:-$(nproc)}"
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/kalvern_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "build-deb: CPack wrote no $deb" >&2; exit 1; }
echo "$deb"
