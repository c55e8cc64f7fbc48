#!/usr/bin/env bash
# The Release build on Linux: unit tests and the end-to-end tests in Xvfb; then the null
# backend (no window system, no device) with every portable unit test.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")
cmake -S . -B build-null -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVERN_PLATFORM=null >/dev/null
cmake --build build-null -j "$jobs"
(cd build-null && ctest --output-on-failure -j "$jobs" -L unit)
