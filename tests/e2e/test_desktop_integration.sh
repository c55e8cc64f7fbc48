#!/usr/bin/env bash
# Installing puts the executable, the menu entry, the icons and the software-centre
# metadata in the standard places, and the desktop tools accept what was installed.
# e2e-profiles: native
. "$(dirname "$0")/lib.sh"

build=${KALVERN_BUILD_DIR:-$(dirname "$E2E_EXE")}
prefix=$(mktemp -d)
trap 'E2E_RC=$?; rm -rf "$prefix"; e2e_cleanup' EXIT

cmake --install "$build" --prefix "$prefix" >"$E2E_OUT/install.log" 2>&1 ||
  { cat "$E2E_OUT/install.log" >&2; e2e_fail "cmake --install failed"; }

[ -x "$prefix/bin/kalvern" ] || e2e_fail "no executable in bin/"
desktop="$prefix/share/applications/kalvern.desktop"
metainfo="$prefix/share/metainfo/org.kalvern.kalvern.metainfo.xml"
[ -f "$desktop" ] || e2e_fail "no desktop entry"
[ -f "$metainfo" ] || e2e_fail "no metainfo"

for size in 16 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/kalvern.png"
  [ -f "$icon" ] || e2e_fail "no ${size}x${size} icon"
  got=$(identify -format '%wx%h' "$icon")
  [ "$got" = "${size}x${size}" ] || e2e_fail "the ${size}x${size} icon is $got"
done

# The entry starts the installed program by name and shows the installed icon.
grep -qx 'Exec=kalvern' "$desktop" || e2e_fail "the entry does not run kalvern"
grep -qx 'Icon=kalvern' "$desktop" || e2e_fail "the entry does not name the icon"

desktop-file-validate "$desktop" || e2e_fail "desktop-file-validate rejected the entry"
appstreamcli validate --no-net --pedantic "$metainfo" || e2e_fail "appstreamcli rejected the metainfo"
# The tree as a whole: the metainfo's launchable names the installed entry.
appstreamcli validate-tree --no-net "$prefix" || e2e_fail "appstreamcli rejected the installed tree"
e2e_log "ok"
