#!/usr/bin/env bash
# Reproducible builds: the release artefacts built again from a second clone of the
# commit, in another folder (of another length), later than the package stage and with
# another time zone and umask, must be the same bytes as the first: the Debian packages
# (the first built by the package stage), the Windows executable, zip and installer, and
# the web site's files. Only the artefacts are built, no tests, side by side; the second .deb
# only once the first is there.
# Usage: 60-reproducible.sh [build|test|all]   (the test phase compares)
# ci: build build after=install
# ci: test check
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
phase=${1:-all}
work=$root/build-reproducible
copy=$work/the-second-copy-of-kalvern
stage_start=$(date +%s)
step() { echo "--- reproducible: $* ($(( $(date +%s) - stage_start )) s)"; }

if [ "$phase" != test ]; then
  ./tools/install-deps.sh
  ./tools/install-windows-deps.sh
  ./tools/install-web-deps.sh

  rm -rf "$work"
  mkdir -p "$work"
  git clone -q --shared "$root" "$copy"
  # The node packages the web installer checks for are the locked ones either way: copied,
  # not fetched again.
  [ -d tests/e2e/web/node_modules ] && cp -a tests/e2e/web/node_modules "$copy/tests/e2e/web/"
  step "cloned $(git -C "$copy" log -1 --format=%h) into $copy"

  # Five builds at once share the machine.
  jobs=${KALVERN_JOBS:-$(nproc)}
  each=$(( jobs / 5 > 1 ? jobs / 5 : 1 ))
  pids=() names=()
  build() {  # build NAME FOLDER COMMAND...: in the background, output in $work/NAME.log
    local name=$1 dir=$2
    shift 2
    (cd "$dir" && KALVERN_JOBS=$each "$@") >"$work/$name.log" 2>&1 &
    pids+=($!) names+=("$name")
  }
  build windows-first "$root" bash tools/build-windows.sh
  build web-first "$root" bash tools/build-web.sh
  deb_second="cd '$copy' && TZ=Pacific/Kiritimati && export TZ && umask 077 && exec bash tools/build-deb.sh"
  # In a whole run the package stage builds the first .deb beside this one: wait for it.
  first_done=${KALVERN_CI_PASSED:+$KALVERN_CI_PASSED/build-35.passed}
  if [ -n "$first_done" ]; then
    build deb-second "$root" bash -c "while [ ! -e '$first_done' ]; do sleep 1; done; $deb_second"
  elif [ -f build-deb/version.txt ]; then
    build deb-second "$root" bash -c "$deb_second"
  else
    build deb-first-then-second "$root" bash -c "bash tools/build-deb.sh && $deb_second"
  fi
  build windows-second "$copy" env TZ=Pacific/Kiritimati bash -c 'umask 077 && exec bash tools/build-windows.sh'
  build web-second "$copy" env TZ=Pacific/Kiritimati bash -c 'umask 077 && exec bash tools/build-web.sh'
  failed=0
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      echo "reproducible: the build ${names[$i]} failed:" >&2
      tail -n 30 "$work/${names[$i]}.log" >&2
      failed=1
    fi
  done
  [ "$failed" -eq 0 ] || exit 1
  step "built"
fi
[ "$phase" != build ] || exit 0

version=$(cat build-deb/version.txt)
arch=$(dpkg --print-architecture)
artefacts=(
  "build-deb/kalvern_${version}_$arch.deb"
  "build-deb/kalvern-dbgsym_${version}_$arch.deb"
  build-windows/kalvern.exe
  "build-windows/kalvern-$version-win64.zip"
  "build-windows/kalvern-$version-win64.msi"
)
# Every file of the site, by name: a file only one copy has differs too.
while IFS= read -r f; do artefacts+=("build-web/site/$f"); done < <(
  { (cd build-web/site && find . -type f) && (cd "$copy/build-web/site" && find . -type f); } |
    sed 's|^\./||' | LC_ALL=C sort -u)
differ=0
for a in "${artefacts[@]}"; do
  first=$(sha256sum <"$root/$a" 2>/dev/null | cut -d' ' -f1) || first=missing
  second=$(sha256sum <"$copy/$a" 2>/dev/null | cut -d' ' -f1) || second=missing
  if [ "$first" = "$second" ] && [ "$first" != missing ]; then
    echo "same     $first  $a"
  else
    echo "DIFFERS  $a: $first (first), $second (second)"
    differ=1
  fi
done
[ "$differ" -eq 0 ] || { echo "reproducible: two builds of one commit differ" >&2; exit 1; }
step "every artefact the same"
