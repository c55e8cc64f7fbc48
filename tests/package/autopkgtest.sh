#!/usr/bin/env bash
# The package's own tests (debian/tests/control) as Debian runs them: autopkgtest on the
# .changes, on this machine (the null server), with the binary packages the .changes
# lists installed by apt. The package is removed again afterwards unless it was
# installed before. Prints autopkgtest's summary; fails when a test fails.
# Usage: autopkgtest.sh path/to/kalvern_VERSION_ARCH.changes
set -euo pipefail
changes=$(realpath "${1:?usage: autopkgtest.sh kalvern.changes}")
out=$(dirname "$changes")/autopkgtest
rm -rf "$out"
installed_before=""
dpkg-query -W -f='${Status}' kalvern 2>/dev/null | grep -q 'install ok installed' && installed_before=1
remove() {
  [ -n "$installed_before" ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq kalvern >/dev/null 2>&1 || true
}
trap remove EXIT
rc=0
autopkgtest --output-dir "$out" "$changes" -- null >"$out.log" 2>&1 || rc=$?
echo "autopkgtest (status $rc):"
cat "$out/summary" 2>/dev/null || { cat "$out.log" >&2; echo "autopkgtest: no summary" >&2; exit 1; }
if [ "$rc" -ne 0 ]; then
  cat "$out.log" >&2
  exit 1
fi
