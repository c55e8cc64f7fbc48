#!/usr/bin/env bash
# Installs what is missing and cross-builds the game for 64-bit Windows: build-windows/
# then holds kalvern.exe (one statically linked file that imports system DLLs only) and
# kalvern-VERSION-win64.zip with the executable and a short read-me.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-windows-deps.sh
build=build-windows
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DKALVERN_TESTS=OFF -DKALVERN_BENCH=OFF >/dev/null
cmake --build "$build" --target kalvern -j "$(nproc)"
version=$(cat "$build/version.txt")
name=kalvern-$version-win64
stage=$build/$name
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/kalvern.exe" "$build/kalvern.exe"
sed "s/@VERSION@/$version/" resources/windows-readme.txt | sed 's/$/\r/' >"$stage/README.txt"
(cd "$build" && zip -q -9 -r "$name.zip" "$name")
echo "built $build/kalvern.exe and $build/$name.zip"
