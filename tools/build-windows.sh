#!/usr/bin/env bash
# Installs what is missing and cross-builds the game for 64-bit Windows: build-windows/
# then holds kalvern.exe (one statically linked file that imports system DLLs only) and
# kalvern-VERSION-win64.zip with the executable, a short read-me and the licences, and
# kalvern-VERSION-win64.msi, the installer of the same files (tools/make-msi.sh). Two
# builds of one commit give the same bytes: the link writes no time stamp, the zip's
# files have fixed modes, order and times (the last commit's), and the installer's codes
# and times are derived from its files and that time.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-windows-deps.sh
build=build-windows
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DKALVERN_TESTS=OFF -DKALVERN_BENCH=OFF >/dev/null
cmake --build "$build" --target kalvern -j "${KALVERN_JOBS:-$(nproc)}"
version=$(cat "$build/version.txt")
name=kalvern-$version-win64
stage=$build/$name
rm -rf "$stage" "$build/$name.zip" "$build/$name.msi"
mkdir -p "$stage"
# The last commit's time: strip writes it into the executable's header (it would write
# the time of the strip), and it is the zip's time for every file.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
x86_64-w64-mingw32-strip -o "$stage/kalvern.exe" "$build/kalvern.exe"
sed "s/@VERSION@/$version/" resources/windows-readme.txt | sed 's/$/\r/' >"$stage/README.txt"
cat LICENSE resources/windows-notice.txt | sed 's/$/\r/' >"$stage/LICENSE.txt"
sed 's/$/\r/' /usr/share/doc/mingw-w64-common/copyright >"$stage/THIRD-PARTY.txt"
# zip keeps local times: the time is set and read in UTC, so the time zone leaves no trace.
chmod 0755 "$stage" "$stage/kalvern.exe"
chmod 0644 "$stage/README.txt" "$stage/LICENSE.txt" "$stage/THIRD-PARTY.txt"
TZ=UTC touch -d "@$SOURCE_DATE_EPOCH" "$stage" "$stage"/*
(cd "$build" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -9 -X -@ "$name.zip")
bash tools/make-msi.sh "$stage" "$build/kalvern.ico" "$version" "$build/$name.msi"
echo "built $stage/kalvern.exe (stripped; the zip and the installer hold it), $build/$name.zip and $build/$name.msi"
