#!/usr/bin/env bash
# Windows: the game and its unit tests cross-built with mingw-w64 and run through ctest
# under wine (a private prefix in the build folder, one wine server for every run),
# then the end-to-end tests of kalvern.exe under wine in Xvfb with real key presses, and
# of the release's installer (tools/build-windows.sh).
# Usage: 40-windows.sh [build|unit|e2e|test|all]   (the build phase leaves its prefix for the test
# phase, which removes it; install: what it needs, nothing else)
# ci: install install
# ci: build build jobs=2/7 after=install
# ci: unit unit
# Wine's end-to-end tests missed a 50 ms key press (e2e.wine.test_main_window) beside the
# unit tests and, twice in four runs, beside the other end-to-end tests: so they have
# processors of their own.
# ci: e2e e2e lane=wine cpus=4
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
phase=${1:-all}
source tools/stages/load.sh
./tools/install-windows-deps.sh
[ "$phase" != install ] || exit 0
stage_start=$(date +%s)
step() { echo "--- windows: $* ($(( $(date +%s) - stage_start )) s)"; }

jobs=${KALVERN_JOBS:-$(nproc)}
# wine serialises much of its work in one server: more processes than this only wait.
tests_jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
build=$root/build-windows-tests
toolchain=$root/cmake/toolchain-mingw64.cmake
wine_dir=$build/wine

# The tests make real windows, and listing them at build time already starts wine.
# shellcheck source=tools/xvfb.sh
source tools/xvfb.sh
xvfb_start 2560 1600 "$build/xvfb" || { echo "windows: no Xvfb could be started" >&2; exit 1; }
xvfb_pid=$XVFB_PID

# shellcheck source=tools/wine-env.sh
source tools/wine-env.sh
cleanup() {
  wine_stop
  kill "$xvfb_pid" 2>/dev/null || true
  case $phase in build|unit) ;; *) rm -rf "$wine_dir" ;; esac
}
trap cleanup EXIT

building=0
case $phase in build|all) building=1 ;; esac
if [ $building -eq 1 ]; then
  rm -rf "$wine_dir"
  # The prefix is made (wineboot, some 20 s of one core) while GoogleTest builds.
  (wine_start "$wine_dir" && wine_stop) &
  prefix_pid=$!
  # GoogleTest for mingw, from Debian's sources, once per build folder.
  gtest=$build/googletest-install
  if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$build/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
    cmake --build "$build/googletest" -j "$jobs" >/dev/null
    cmake --install "$build/googletest" >/dev/null
  fi
  step "googletest built"
  wait "$prefix_pid"
fi

wine_start "$wine_dir"
# Without a window manager wine waits 2 s for one whenever a shown window is hidden; the
# unit tests show and hide many, and look at no window frames, so their windows go
# unmanaged. The game itself keeps managed windows, whose X window is the client area.
"$WINE" reg add 'HKCU\Software\Wine\AppDefaults\kalvern_tests.exe\X11 Driver' \
  /v Managed /d N /f >/dev/null 2>&1
# wine's services start with the first program and keep its output open: start them
# here, writing nowhere, so that ctest is not left waiting for their end.
"$WINE" wineboot </dev/null >/dev/null 2>&1
# An ALSA output for winmm: the null device plays (faster than real time) and keeps nothing.
printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc"
step "wine ready"

if [ $building -eq 1 ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DKALVERN_BENCH=OFF -DGTest_DIR="$gtest/lib/cmake/GTest" >/dev/null
  cmake --build "$build" -j "$jobs"
  step "built"
fi
[ "$phase" != build ] || exit 0
test_load_start
if [ "$phase" != e2e ]; then
# wine sets up its audio devices when a program first asks for one; programs asking
# first side by side may find none. One open, alone, first.
(cd "$build/tests" && "$WINE" kalvern_tests.exe \
  --gtest_filter=WaveOut.BuffersComeBackInQueueOrderOffTheCallersThread </dev/null >/dev/null 2>&1) || true
# Each test runs once: a failure is a fault to find, never tried again.
(cd "$build" && ctest --output-on-failure -j "$tests_jobs" -L unit)
step "unit tests passed"
fi
[ "$phase" != unit ] || exit 0
# The installer's test takes the release build's .msi. In a whole run the reproducible
# stage's build has made it already (and compares it beside these tests: it is not
# rebuilt here under it); alone, the stage brings it up to date.
if [ -z "${KALVERN_CI_PASSED:-}" ]; then
  bash tools/build-windows.sh >/dev/null
  step "release and installer up to date"
fi
# One at a time: the wine server keeps one keyboard state for all its programs, so a key
# pressed in one test would be seen held in another.
(cd "$build" && ctest --output-on-failure -j 1 -L e2e)
step "end-to-end tests passed"
