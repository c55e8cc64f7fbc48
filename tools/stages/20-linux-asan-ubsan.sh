#!/usr/bin/env bash
# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer. Sanitizer builds
# use -O1 with line tables only: quick to compile, fast enough to run, and their reports
# still name the lines.
# Usage: 20-linux-asan-ubsan.sh [build|test|all]
set -euo pipefail
cd "$(dirname "$0")/../.."
phase=${1:-all}
jobs=${KALVERN_JOBS:-$(nproc)}
if [ "$phase" != test ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -g1" \
    -DKALVERN_SANITIZE=address,undefined -DKALVERN_BENCH=OFF >/dev/null
  cmake --build build-asan -j "$jobs" --target kalvern_tests
fi
jobs=${KALVERN_TEST_JOBS:-$(nproc)}
if [ "$phase" != build ]; then
  (cd build-asan && ctest --output-on-failure -j "$jobs" -L unit)
fi
