#!/usr/bin/env bash
# The Release build on Linux: unit tests and the end-to-end tests in Xvfb; then the null
# backend (no window system, no device) with every portable unit test.
# Usage: 10-linux-release.sh [build|unit|e2e|test|all]   (test is unit, then e2e: every test
# not labelled unit)
# ci: build build jobs=2/5
# ci: unit unit
# ci: e2e e2e lane=desktop
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/stages/load.sh
phase=${1:-all}
jobs=${KALVERN_JOBS:-$(nproc)}
case $phase in build|all)
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "$jobs"
  cmake -S . -B build-null -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVERN_PLATFORM=null >/dev/null
  cmake --build build-null -j "$jobs" ;;
esac
jobs=${KALVERN_TEST_JOBS:-$(nproc)}
[ "$phase" = build ] || test_load_start
case $phase in test|all|unit)
  (cd build && ctest --output-on-failure -j "$jobs" -L unit)
  (cd build-null && ctest --output-on-failure -j "$jobs" -L unit) ;;
esac
case $phase in test|all|e2e)
  (cd build && ctest --output-on-failure -j "$jobs" -LE unit) ;;
esac
