#!/usr/bin/env bash
# The web build: the portable unit tests and the web backend's own, built with emscripten
# and run under node; then the game played in headless Chromium; then the benchmark page.
# Usage: 50-web.sh [build|unit|e2e|test|all]
set -euo pipefail
cd "$(dirname "$0")/../.."
phase=${1:-all}
./tools/install-web-deps.sh
jobs=${KALVERN_JOBS:-$(nproc)}
# emscripten's optimiser runs under node and needs Debian's node modules.
export NODE_PATH=/usr/share/nodejs
case $phase in build|all)
  emcmake cmake -S . -B build-web-tests -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-web-tests -j "$jobs" ;;
esac
[ "$phase" != build ] || exit 0
jobs=${KALVERN_TEST_JOBS:-$(nproc)}
if [ "$phase" != e2e ]; then
  (cd build-web-tests && ctest --output-on-failure -j "$jobs" -L unit)
fi
[ "$phase" != unit ] || exit 0
# The browser tests side by side: the two that play a minute under load set the time.
(cd build-web-tests && ctest --output-on-failure -j 4 -L e2e)
# The benchmark page: timings for the record, never a pass or fail on speed.
node bench/web/run.js build-web-tests/bench-site
