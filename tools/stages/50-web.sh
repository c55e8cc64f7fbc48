#!/usr/bin/env bash
# The web build: the portable unit tests and the web backend's own, built with emscripten
# and run under node; then the game played in headless Chromium (the Linux program, built
# here too, verifies the games the page records); then the benchmark page.
# Usage: 50-web.sh [install|build|unit|e2e|test|all]   (install: what it needs, nothing else)
# ci: install install
# ci: build build jobs=2/7 after=install
# ci: unit unit
# ci: e2e e2e lane=browser
set -euo pipefail
cd "$(dirname "$0")/../.."
phase=${1:-all}
source tools/stages/load.sh
./tools/install-web-deps.sh
./tools/install-deps.sh  # the Linux program's
[ "$phase" != install ] || exit 0
jobs=${KALVERN_JOBS:-$(nproc)}
# emscripten's optimiser runs under node and needs Debian's node modules.
export NODE_PATH=/usr/share/nodejs
case $phase in build|all)
  emcmake cmake -S . -B build-web-tests -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-web-tests -j "$jobs"
  # The Linux program alone, whose --verify the browser tests hold the page's recordings to.
  cmake -S . -B build-web-linux -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVERN_TESTS=OFF \
    -DKALVERN_BENCH=OFF >/dev/null
  cmake --build build-web-linux --target kalvern -j "$jobs" ;;
esac
[ "$phase" != build ] || exit 0
test_load_start
jobs=${KALVERN_TEST_JOBS:-$(nproc)}
if [ "$phase" != e2e ]; then
  (cd build-web-tests && ctest --output-on-failure -j "$jobs" -L unit)
fi
[ "$phase" != unit ] || exit 0
# The browser tests side by side, up to 4 at once with 3 processors for each: the two that
# play a minute under load set the time. More browsers than that starve each other's
# frames and sound, which is what two of these tests measure.
e2e_jobs=$(( $(nproc) / 3 ))
e2e_jobs=$(( e2e_jobs < 1 ? 1 : e2e_jobs > 4 ? 4 : e2e_jobs ))
(cd build-web-tests && ctest --output-on-failure -j "$e2e_jobs" -L e2e)
# The benchmark page: timings for the record, never a pass or fail on speed.
node bench/web/run.js build-web-tests/bench-site
