#!/usr/bin/env bash
# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer. Sanitizer builds
# use -O1 with line tables only: quick to compile, fast enough to run, and their reports
# still name the lines.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -g1" \
  -DKALVERN_SANITIZE=address,undefined -DKALVERN_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs" --target kalvern_tests
(cd build-asan && ctest --output-on-failure -j "$jobs" -L unit)
