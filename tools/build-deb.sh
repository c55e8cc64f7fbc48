#!/usr/bin/env bash
# Builds the Debian packages the Debian way: dpkg-buildpackage on a copy of the source
# (the files git tracks or would track, so build folders stay out of the source package),
# with debian/ as the recipe. Writes the binary package, its -dbgsym package, the source
# package and the .changes into the build folder and prints the path of the .deb.
# The timestamps come from the last commit (SOURCE_DATE_EPOCH), so two builds of one
# commit give the same .deb wherever and whenever they run.
# Usage: tools/build-deb.sh [build-folder]   (default build-deb)
#        tools/build-deb.sh --deps            installs what the build needs, builds nothing
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
# shellcheck source=tools/apt-missing.sh
source tools/apt-missing.sh
apt_install_missing dpkg-dev
# The build dependencies are those debian/control names (debhelper among them).
if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if [ -z "${KALVERN_APT_UPDATED:-}" ] || [ ! -e "$KALVERN_APT_UPDATED" ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq
    [ -z "${KALVERN_APT_UPDATED:-}" ] || touch "$KALVERN_APT_UPDATED"
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -qq --no-install-recommends ./
fi
[ "${1:-}" != --deps ] || exit 0

version=$(dpkg-parsechangelog -S Version)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || dpkg-parsechangelog -S Timestamp)
fi
export SOURCE_DATE_EPOCH

build=${1:-build-deb}
src=$build/kalvern-$version
rm -rf "$build"
mkdir -p "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -c -o --exclude-standard | while IFS= read -r -d '' f; do
    [ -e "$f" ] && printf '%s\0' "$f"
  done | tar -c --null -T - | tar -x -C "$src"
else
  tar -c --exclude='./build*' --exclude=./.git . | tar -x -C "$src"
fi
# Every file the time of the commit: a file the build leaves as it is would otherwise
# keep the time of its checkout, which differs from one clone to the next.
find "$src" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

log=$build/build.log
if ! (cd "$src" && dpkg-buildpackage -us -uc -j"${KALVERN_JOBS:-$(nproc)}") >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "build-deb: dpkg-buildpackage failed; the whole log is $log" >&2
  exit 1
fi
# The project's version as the package's own build configured it, kept beside the .deb
# for the package test.
cp "$src"/obj-*/version.txt "$build/version.txt"
project_version=$(cat "$build/version.txt")
[ "$version" = "$project_version" ] || {
  echo "build-deb: debian/changelog is at $version, the project at $project_version" >&2
  exit 1
}
deb="$build/kalvern_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "build-deb: dpkg-buildpackage wrote no $deb" >&2; exit 1; }
echo "$deb"
