#!/usr/bin/env bash
# One sanitizer build and its unit tests, for the stages that name a sanitizer. Sanitizer
# builds use -O1 with line tables only: quick to compile, fast enough to run, and their
# reports still name the lines.
# Usage: sanitizer.sh build|test|all FOLDER SANITIZERS [TEST_REGEX]
#   FOLDER      the build folder (build-asan)
#   SANITIZERS  what KALVERN_SANITIZE takes (address,undefined)
#   TEST_REGEX  only the unit tests it matches (ctest -R); all of them when empty
set -euo pipefail
cd "$(dirname "$0")/../.."
phase=$1 folder=$2 sanitizers=$3 only=${4:-}
source tools/stages/load.sh
jobs=${KALVERN_JOBS:-$(nproc)}
if [ "$phase" != test ]; then
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -g1" \
    -DKALVERN_SANITIZE="$sanitizers" -DKALVERN_BENCH=OFF >/dev/null
  cmake --build "$folder" -j "$jobs" --target kalvern_tests
fi
jobs=${KALVERN_TEST_JOBS:-$(nproc)}
if [ "$phase" != build ]; then
  test_load_start
  (cd "$folder" && ctest --output-on-failure -j "$jobs" -L unit ${only:+-R "$only"})
fi
