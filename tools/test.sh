#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit and
# end-to-end tests of the Release build, the unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the audio tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

# The sanitizer builds use -O1 with line tables only: quick to compile, fast enough to
# run, and their reports still name the lines.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -g1" \
  -DKALVERN_SANITIZE=address,undefined -DKALVERN_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs" --target kalvern_tests
(cd build-asan && ctest --output-on-failure -j "$jobs" -L unit)

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -g1" \
  -DKALVERN_SANITIZE=thread -DKALVERN_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target kalvern_tests
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --output-on-failure -j "$jobs" -L unit -R '^(Audio|WaveOut)')
