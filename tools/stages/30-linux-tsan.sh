#!/usr/bin/env bash
# The audio and wave-out tests under ThreadSanitizer: the only code with two threads.
# Usage: 30-linux-tsan.sh [build|test|all]
set -euo pipefail
cd "$(dirname "$0")/../.."
phase=${1:-all}
jobs=${KALVERN_JOBS:-$(nproc)}
if [ "$phase" != test ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -g1" \
    -DKALVERN_SANITIZE=thread -DKALVERN_BENCH=OFF >/dev/null
  cmake --build build-tsan -j "$jobs" --target kalvern_tests
fi
jobs=${KALVERN_TEST_JOBS:-$(nproc)}
if [ "$phase" != build ]; then
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --output-on-failure -j "$jobs" -L unit -R '(^|[.])(Audio|WaveOut)')
fi
