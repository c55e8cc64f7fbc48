#!/usr/bin/env bash
# The Windows installer as a player meets it: msiexec installs the built .msi silently,
# per machine, into Program Files with a Start-menu shortcut carrying the icon and one
# entry in the installed programs (name, version, publisher, licence); the installed game
# prints its version and starts on its title screen. A later version installed over it
# replaces it (still one entry, the files in place), and msiexec /x removes it, leaving
# no file, shortcut or entry behind.
# The installer is the release build's (tools/build-windows.sh); the later version is
# the same files packed again under the next version number.
# e2e-profiles: wine
. "$(dirname "$0")/lib.sh"

version=$(cat "$KALVERN_BUILD_DIR/version.txt")
release=$KALVERN_SOURCE_DIR/build-windows
msi=$release/kalvern-$version-win64.msi
[ -f "$msi" ] || e2e_fail "no installer at $msi (tools/build-windows.sh builds it)"
IFS=. read -r major minor patch <<<"$version"
next=$major.$minor.$((patch + 1))
next_msi=$E2E_OUT/kalvern-$next-win64.msi
bash "$KALVERN_SOURCE_DIR/tools/make-msi.sh" "$release/kalvern-$version-win64" "$release/kalvern.ico" "$next" "$next_msi" ||
  e2e_fail "the next version's installer could not be built"

product_of() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }'; }
product=$(product_of "$msi")
next_product=$(product_of "$next_msi")
[ -n "$product" ] && [ "$product" != "$next_product" ] || e2e_fail "the two versions' product codes: '$product', '$next_product'"

drive_c=$WINEPREFIX/drive_c
folder="$drive_c/Program Files/KALVERN"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# The entries of the installed programs named KALVERN, as "KEY|VERSION|PUBLISHER|COMMENTS".
entries() {
  "$WINE" reg query "$uninstall" /s 2>/dev/null | tr -d '\r' | awk '
    /^HKEY/ { key = $0; sub(/.*\\/, "", key); name = ""; ver = ""; pub = ""; com = "" }
    $1 == "DisplayName" { sub(/^ *DisplayName +REG_SZ +/, ""); name = $0 }
    $1 == "DisplayVersion" { sub(/^ *DisplayVersion +REG_SZ +/, ""); ver = $0 }
    $1 == "Publisher" { sub(/^ *Publisher +REG_SZ +/, ""); pub = $0 }
    $1 == "Comments" { sub(/^ *Comments +REG_SZ +/, ""); com = $0 }
    /^$/ && name == "KALVERN" { print key "|" ver "|" pub "|" com; name = "" }
    END { if (name == "KALVERN") print key "|" ver "|" pub "|" com }'
}
# The Start-menu shortcut: wine's msi resolves the programs menu to the user's even for a
# per-machine install (Windows to the one of all users); either counts.
shortcuts() {
  find "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" \
    "$drive_c/users"/*/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs \
    -maxdepth 1 -iname 'KALVERN.lnk' 2>/dev/null || true
}
winpath() { printf 'Z:%s' "${1//\//\\}"; }
msiexec() {  # msiexec /i|/x FILE: silent, with a log; fails the test on a bad status
  local rc=0
  "$WINE" msiexec "$1" "$(winpath "$2")" /qn /l*v "$(winpath "$E2E_OUT/msiexec-${1#/}.log")" </dev/null >/dev/null 2>&1 || rc=$?
  [ "$rc" -eq 0 ] || e2e_fail "msiexec $1 $(basename "$2") ended with status $rc (log: $E2E_OUT/msiexec-${1#/}.log)"
}
[ -z "$(entries)" ] && [ ! -e "$folder" ] || e2e_fail "KALVERN is installed before the test"
# The prefix serves the tests after this one: a failure leaves nothing installed.
remove_all() {
  local p
  for p in "$next_product" "$product"; do "$WINE" msiexec /x "$p" /qn </dev/null >/dev/null 2>&1 || true; done
}
trap 'E2E_RC=$?; remove_all; e2e_cleanup' EXIT
# Every file of Windows before, to find what an uninstall leaves behind.
files() { (cd "$drive_c" && find . \( -type f -o -type l \) | LC_ALL=C sort); }
files >"$E2E_OUT/files-before.txt"

# Installed.
msiexec /i "$msi"
for f in kalvern.exe README.txt LICENSE.txt THIRD-PARTY.txt; do
  cmp -s "$folder/$f" "$release/kalvern-$version-win64/$f" || e2e_fail "Program Files\\KALVERN\\$f is not the zip's"
done
list=$(entries)
e2e_log "installed programs: $list"
[ "$(wc -l <<<"$list")" -eq 1 ] || e2e_fail "want one entry for KALVERN, got: $list"
IFS='|' read -r key got_version publisher comments <<<"$list"
[ "$key" = "$product" ] && [ "$got_version" = "$version" ] && [ "$publisher" = "The KALVERN team" ] ||
  e2e_fail "the entry is $key, version $got_version, publisher $publisher"
grep -q 'MIT licence' <<<"$comments" || e2e_fail "the entry names no licence: $comments"
link=$(shortcuts)
[ -n "$link" ] || e2e_fail "no Start-menu shortcut"
# A shell link holds its target in ANSI and its icon's place in UTF-16.
strings "$link" | grep -qxF 'C:\Program Files\KALVERN\kalvern.exe' || e2e_fail "the shortcut does not start Program Files\\KALVERN\\kalvern.exe"
strings -el "$link" | grep -qF "C:\\windows\\Installer\\$product\\kalvern.ico" || e2e_fail "the shortcut has not the program's icon"
icon=$drive_c/windows/Installer/$product/kalvern.ico
cmp -s "$icon" "$release/kalvern.ico" || e2e_fail "the shortcut's icon is not the program's"
e2e_log "shortcut: ${link#"$drive_c"/}"

# The installed game.
said=$("$WINE" "$folder/kalvern.exe" --version </dev/null 2>/dev/null | tr -d '\r')
[ "$said" = "kalvern $version" ] || e2e_fail "the installed kalvern.exe --version says '$said'"
E2E_EXE=$folder/kalvern.exe
e2e_start_xvfb 2560 1600
e2e_start_game
e2e_focus "$E2E_WIN"
e2e_geometry "$E2E_WIN"
e2e_await_title "$E2E_OUT/title.png"
e2e_quit 6

# Upgraded in place.
msiexec /i "$next_msi"
list=$(entries)
e2e_log "after the upgrade: $list"
[ "$(wc -l <<<"$list")" -eq 1 ] || e2e_fail "want one entry after the upgrade, got: $list"
IFS='|' read -r key got_version publisher comments <<<"$list"
[ "$key" = "$next_product" ] && [ "$got_version" = "$next" ] || e2e_fail "after the upgrade the entry is $key, version $got_version"
cmp -s "$folder/kalvern.exe" "$release/kalvern-$version-win64/kalvern.exe" || e2e_fail "no kalvern.exe after the upgrade"
[ "$(shortcuts | wc -l)" -eq 1 ] || e2e_fail "not one shortcut after the upgrade: $(shortcuts)"

# Removed.
msiexec /x "$next_msi"
[ -z "$(entries)" ] || e2e_fail "an entry is left: $(entries)"
[ ! -e "$folder" ] || e2e_fail "left in Program Files: $(find "$folder")"
[ -z "$(shortcuts)" ] || e2e_fail "a shortcut is left: $(shortcuts)"
files >"$E2E_OUT/files-after.txt"
left=$(comm -13 "$E2E_OUT/files-before.txt" "$E2E_OUT/files-after.txt")
[ -z "$left" ] || e2e_fail "files left behind: $left"
e2e_log "ok"
