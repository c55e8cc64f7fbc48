#!/usr/bin/env bash
# Builds the Windows installer (platform/win32/kalvern.wxs) from the folder the zip holds:
#   make-msi.sh FOLDER ICON VERSION OUT.msi
# FOLDER has kalvern.exe, README.txt, LICENSE.txt and THIRD-PARTY.txt; ICON is the
# program's .ico. Two runs over the same files give the same bytes: wixl would stamp the
# package with a random package code and the clock's time, so the code is derived from
# the files and the time is the last commit's (SOURCE_DATE_EPOCH).
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 FOLDER ICON VERSION OUT.msi" >&2; exit 2; }
stage=$1 ico=$2 version=$3 out=$4
root=$(cd "$(dirname "$0")/.." && pwd)
wxs=$root/platform/win32/kalvern.wxs

# A GUID named by text: the text's SHA-256, laid out as a version-8 (custom) UUID.
guid_of() {
  local h
  h=$(printf '%s' "$1" | sha256sum | cut -c1-32 | tr a-f A-F)
  echo "${h:0:8}-${h:8:4}-8${h:13:3}-A${h:17:3}-${h:20:12}"
}
upgrade=$(sed -n 's/.*UpgradeCode="\([^"]*\)".*/\1/p' "$wxs")
[ -n "$upgrade" ] || { echo "make-msi: no upgrade code in $wxs" >&2; exit 1; }
# One product code per version: a new version is a major upgrade of the one before.
product=$(guid_of "$upgrade product $version")
package=$(guid_of "$upgrade package $version $(cd "$stage" && sha256sum kalvern.exe README.txt LICENSE.txt THIRD-PARTY.txt) $(sha256sum <"$ico")")

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}
when=$(TZ=UTC date -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')
rm -f "$out"
# wixl takes its files by relative paths only.
stage=$(realpath --relative-to=. "$stage")
ico=$(realpath --relative-to=. "$ico")
# The clock stands still at that time for both tools (libfaketime: -f, an absolute
# time, does not tick; without it the clock would start there and run).
TZ=UTC faketime -f "$when" wixl -a x64 -D Version="$version" -D ProductCode="$product" \
  -D Stage="$stage" -D Icon="$ico" -o "$out" "$wxs" 2>"$out.log" ||
  { cat "$out.log" >&2; exit 1; }
TZ=UTC faketime -f "$when" msibuild "$out" -s "KALVERN $version installer" "The KALVERN team" "x64;1033" "{$package}"
rm -f "$out.log"
