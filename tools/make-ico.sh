#!/usr/bin/env bash
# Packs PNG pictures into one Windows icon file, each picture stored as it is (Windows
# Vista and later read PNG entries): make-ico.sh OUT.ico A.png [B.png ...]
set -euo pipefail
out=$1
shift
# A little-endian word of 2 or 4 bytes, as printf escapes.
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
# The width and height in a PNG's header: big-endian words at bytes 16 and 20.
png_side() { od -An -tu1 -j "$2" -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}'; }

count=$#
offset=$((6 + 16 * count))
{
  printf "$(le16 0)$(le16 1)$(le16 "$count")"
  for png in "$@"; do
    w=$(png_side "$png" 16)
    h=$(png_side "$png" 20)
    [ "$w" -le 256 ] && [ "$h" -le 256 ] || { echo "make-ico: $png is larger than 256" >&2; exit 1; }
    size=$(stat -c %s "$png")
    # A side of 256 is written as 0.
    printf "$(printf '\\x%02x\\x%02x' $((w & 255)) $((h & 255)))\\x00\\x00$(le16 1)$(le16 32)$(le32 "$size")$(le32 "$offset")"
    offset=$((offset + size))
  done
  cat "$@"
} >"$out.tmp"
mv "$out.tmp" "$out"
