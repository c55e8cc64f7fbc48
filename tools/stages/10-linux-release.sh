#!/usr/bin/env bash
# The Release build on Linux: unit tests and the end-to-end tests in Xvfb; then the null
# backend (no window system, no device) with every portable unit test.
# Usage: 10-linux-release.sh [build|test|all]   (tools/test.sh runs the builds of all
# stages side by side, then their tests)
set -euo pipefail
cd "$(dirname "$0")/../.."
phase=${1:-all}
jobs=${KALVERN_JOBS:-$(nproc)}
if [ "$phase" != test ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "$jobs"
  cmake -S . -B build-null -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVERN_PLATFORM=null >/dev/null
  cmake --build build-null -j "$jobs"
fi
if [ "$phase" != build ]; then
  (cd build && ctest --output-on-failure -j "$jobs")
  (cd build-null && ctest --output-on-failure -j "$jobs" -L unit)
fi
