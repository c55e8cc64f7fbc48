#!/usr/bin/env bash
# The Debian packages as a packager and a new user meet them: dpkg-buildpackage wrote the
# binary package, its -dbgsym package and a source package, and lintian --pedantic on the
# .changes finds no error and no warning; the package holds exactly the expected files
# with dependencies computed from the linked libraries and a machine-readable copyright
# file; the debug symbols are the executable's; unpacked into a temporary folder the game
# starts from there and shows its title screen; the desktop tools accept the unpacked
# entry and metadata, and man renders the manual page.
# Usage: test_deb.sh path/to/kalvern_VERSION_ARCH.deb   (the other files beside it)
set -euo pipefail
deb=$(realpath "${1:?usage: test_deb.sh kalvern.deb}")
root=$(mktemp -d)
set -- "$root/usr/games/kalvern"
KALVERN_BUILD_DIR=${KALVERN_BUILD_DIR:-$(dirname "$deb")}
. "$(dirname "$0")/../e2e/lib.sh"
trap 'e2e_cleanup; rm -rf "$root"' EXIT

version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "kalvern_${version}_${arch}.deb" ] || e2e_fail "file name $(basename "$deb") does not match $version $arch"
project_version=$(cat "$KALVERN_BUILD_DIR/version.txt")
[ "$version" = "$project_version" ] || e2e_fail "package version $version, project version $project_version"

# What dpkg-buildpackage writes beside the .deb: the debug symbols, the source package
# (native: the .dsc and one tarball) and the .changes that lists them all.
dir=$(dirname "$deb")
dbgsym=$dir/kalvern-dbgsym_${version}_$arch.deb
changes=$dir/kalvern_${version}_$arch.changes
dsc=$dir/kalvern_$version.dsc
for f in "$dbgsym" "$changes" "$dsc" "$dir/kalvern_$version.tar.xz"; do
  [ -f "$f" ] || e2e_fail "no $(basename "$f") beside the .deb"
done
[ "$(sed -n 's/^Format: //p' "$dsc")" = "3.0 (native)" ] || e2e_fail "the source package is not native"
for f in "$(basename "$deb")" "$(basename "$dbgsym")" "$(basename "$dsc")"; do
  grep -q " $f\$" "$changes" || e2e_fail "the .changes does not list $f"
done

# lintian on everything the .changes lists: an error or a warning fails; the
# informational and pedantic tags that remain are listed in the log.
lintian --pedantic -I -E --fail-on error,warning "$changes" >"$E2E_OUT/lintian.txt" 2>&1 ||
  { cat "$E2E_OUT/lintian.txt" >&2; e2e_fail "lintian reports errors or warnings"; }
grep -v 'running with root privileges' "$E2E_OUT/lintian.txt" >&2 || e2e_log "lintian: no tags at all"

# Control fields; the dependencies are checked against the executable below.
[ "$(dpkg-deb -f "$deb" Package)" = kalvern ] || e2e_fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || e2e_fail "section is not games"
depends=$(dpkg-deb -f "$deb" Depends)
e2e_log "Depends: $depends"

# apt accepts it: every dependency names a package of this release (a dry run only). As a
# reinstall, so that the same version already installed on this machine (the package's own
# tests install it, and may be running beside this one) is still worked out in full.
apt-get install -s --reinstall "$deb" >"$E2E_OUT/apt.txt" 2>&1 || { cat "$E2E_OUT/apt.txt" >&2; e2e_fail "apt would not install it"; }
grep -q '^Inst kalvern ' "$E2E_OUT/apt.txt" || { cat "$E2E_OUT/apt.txt" >&2; e2e_fail "apt would not install it"; }

# Exactly these files (directories aside), with these modes.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' | sort >"$E2E_OUT/contents.txt"
sort >"$E2E_OUT/expected.txt" <<LIST
-rwxr-xr-x ./usr/games/kalvern
-rw-r--r-- ./usr/share/applications/kalvern.desktop
-rw-r--r-- ./usr/share/doc/kalvern/changelog.gz
-rw-r--r-- ./usr/share/doc/kalvern/copyright
$(for s in 16 24 32 48 64 128 256; do echo "-rw-r--r-- ./usr/share/icons/hicolor/${s}x$s/apps/kalvern.png"; done)
-rw-r--r-- ./usr/share/man/man6/kalvern.6.gz
-rw-r--r-- ./usr/share/metainfo/org.kalvern.kalvern.metainfo.xml
LIST
diff -u "$E2E_OUT/expected.txt" "$E2E_OUT/contents.txt" >&2 || e2e_fail "the package holds other files"
dpkg-deb -c "$deb" | awk '{ print $2 }' | grep -qv '^root/root$' && e2e_fail "a file not owned by root"

dpkg -x "$deb" "$root"
# The copyright file is machine-readable and gives the project's licence and the terms
# of stb_image, which the executable has compiled in.
copyright=$root/usr/share/doc/kalvern/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  e2e_fail "the copyright file is not machine-readable"
for want in '^Files: \*$' '^License: Expat$' '^License: public-domain$' 'stb_image' 'Sean Barrett'; do
  grep -qE -- "$want" "$copyright" || e2e_fail "the copyright file lacks '$want'"
done
# The debug symbols are this executable's: the -dbgsym package holds the file named by
# its build ID, and the executable itself carries none.
build_id=$(readelf -n "$root/usr/games/kalvern" | awk '/Build ID:/ { print $3 }')
[ -n "$build_id" ] || e2e_fail "the executable has no build ID"
dpkg-deb -c "$dbgsym" >"$E2E_OUT/dbgsym.txt"
grep -q "/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug$" "$E2E_OUT/dbgsym.txt" ||
  e2e_fail "the -dbgsym package holds no symbols for build ID $build_id"
readelf -S "$root/usr/games/kalvern" | grep -q '\.debug_info' && e2e_fail "the executable is not stripped"
# Every library the executable links comes from a package it depends on.
names=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for so in $(objdump -p "$root/usr/games/kalvern" | awk '$1 == "NEEDED" { print $2 }'); do
  owner=$(dpkg -S "*/$multiarch/$so" 2>/dev/null | awk -F: 'NR == 1 { print $1 }')
  [ -n "$owner" ] || e2e_fail "no installed package holds $so"
  grep -qxF "$owner" <<<"$names" || e2e_fail "$so comes from $owner, which is not a dependency"
done
grep -qxF libsdl2-2.0-0 <<<"$names" || e2e_fail "no dependency on SDL"
for s in 16 24 32 48 64 128 256; do
  got=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${s}x$s/apps/kalvern.png")
  [ "$got" = "${s}x$s" ] || e2e_fail "the ${s}x$s icon is $got"
done
desktop-file-validate "$root/usr/share/applications/kalvern.desktop" || e2e_fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.kalvern.kalvern.metainfo.xml" ||
  e2e_fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$root" || e2e_fail "appstreamcli validate-tree"

# The manual page renders without complaint and covers keys, pad, fullscreen, the exit
# statuses and the licence (the rendered text is justified: words may stand apart).
MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$root/usr/share/man/man6/kalvern.6.gz" \
  >"$E2E_OUT/man.txt" 2>"$E2E_OUT/man.err" || { cat "$E2E_OUT/man.err" >&2; e2e_fail "man -l failed"; }
[ ! -s "$E2E_OUT/man.err" ] || { cat "$E2E_OUT/man.err" >&2; e2e_fail "man -l warned"; }
for want in 'KALVERN\(6\)' '^NAME' 'kalvern - arcade shooter' '^KEYS' '^GAMEPAD' '^FULLSCREEN' \
            'F11, Alt\+Enter' 'Shift, Down, Z, Y' "kalvern $version" '^EXIT STATUS' '^ +2 +the +command +line' '^COPYRIGHT' 'MIT +\(Expat\)'; do
  grep -qE -- "$want" "$E2E_OUT/man.txt" || e2e_fail "the rendered page lacks '$want'"
done

# Started from the unpacked folder: the title screen, with a spike along every lane.
e2e_start_xvfb 2560 1600
e2e_start_game
e2e_focus "$E2E_WIN"
e2e_geometry "$E2E_WIN"
e2e_await_title "$E2E_OUT/title.png"
e2e_key Escape
e2e_wait_exit 2 || e2e_fail "still running after Esc"
[ "$E2E_RC" -eq 0 ] || e2e_fail "exit status $E2E_RC"
e2e_log "ok: $(basename "$deb")"
