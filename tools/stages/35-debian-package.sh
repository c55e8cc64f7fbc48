#!/usr/bin/env bash
# The Debian package: built by tools/build-deb.sh, then checked by tests/package/test_deb.sh
# (lintian, contents, the unpacked game in Xvfb, desktop tools, the manual page).
set -euo pipefail
cd "$(dirname "$0")/../.."

PACKAGES=(lintian man-db dpkg-dev desktop-file-utils appstream xvfb xdotool x11-utils x11-apps imagemagick)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

deb=$(bash tools/build-deb.sh build-deb | tail -n 1)
KALVERN_BUILD_DIR=$PWD/build-deb bash tests/package/test_deb.sh "$deb"
