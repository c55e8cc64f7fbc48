#!/usr/bin/env bash
# What --verify makes of files that are not recordings, and of a recording that arrives
# through a FIFO, with one build's program; every build must give the same lines:
#   recording_edges.sh RECORDING EXPECTED-LINE PROGRAM [ARGS...]
# (PROGRAM ARGS... is how the build's program is started: kalvern, node kalvern_node.js,
# wine-run kalvern.exe). Each refusal is one line on stderr and status 2; an answer that
# cannot reach stdout is one line on stderr and status 1.
set -euo pipefail
recording=$1 expected=$2
shift 2
program=("$@")
dir=$(mktemp -d "${TMPDIR:-/tmp}/kalvern-edges.XXXXXX")
writer=""
cleanup() {
  [ -z "$writer" ] || kill "$writer" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$dir"

# check STATUS STDOUT-WANTED STDERR-WANTED ARGS...: the program's status, its whole stdout
# and its whole stderr (each one line or nothing; wine's line ends are dropped).
check() {
  local want=$1 out=$2 err=$3 rc=0
  shift 3
  "${program[@]}" "$@" </dev/null >"$dir/out" 2>"$dir/err" || rc=$?
  [ "$rc" -eq "$want" ] || fail "$* ended with $rc, want $want ($(cat "$dir/err"))"
  [ "$(tr -d '\r' <"$dir/out")" = "$out" ] || fail "$* printed '$(cat "$dir/out")', want '$out'"
  [ "$(tr -d '\r' <"$dir/err")" = "$err" ] || fail "$* said '$(cat "$dir/err")', want '$err'"
  echo "ok: $* -> $rc ${err:+($err)}"
}

mkdir folder.kvr
truncate -s 2G sparse.kvr
check 2 "" "kalvern: not a KALVERN recording" --verify /dev/zero
check 2 "" "kalvern: not a KALVERN recording" --verify /dev/urandom
check 2 "" "kalvern: folder.kvr is a directory, not a recording" --verify folder.kvr
check 2 "" "kalvern: not a KALVERN recording" --verify sparse.kvr

# A valid recording through a FIFO reads as the file does.
mkfifo fifo.kvr
cat "$recording" >fifo.kvr &
writer=$!
check 0 "$expected" "" --verify fifo.kvr
wait "$writer" || true
writer=""

# A failure to write the answer is one, not a silent success.
for args in "--verify $recording" --help --version; do
  # shellcheck disable=SC2086
  rc=0
  "${program[@]}" $args </dev/null >/dev/full 2>"$dir/err" || rc=$?
  [ "$rc" -eq 1 ] || fail "$args >/dev/full ended with $rc, want 1"
  [ "$(tr -d '\r' <"$dir/err")" = "kalvern: cannot write to standard output" ] ||
    fail "$args >/dev/full said '$(cat "$dir/err")'"
  echo "ok: $args >/dev/full -> 1"
done
