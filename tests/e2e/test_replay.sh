#!/usr/bin/env bash
# The command line and recorded games, with the real program: --help, --version and a bad
# option without a display; hostile recordings refused in one line with status 2; a game
# recorded in Xvfb with real key presses, verified twice to the same line, then replayed
# in its window to its end; a recording that cannot be written leaves the game playing.
# e2e-profiles: native
. "$(dirname "$0")/lib.sh"

# ---- no display needed ----------------------------------------------------------------
expect_status() {  # expect_status STATUS STDOUT-FILE STDERR-FILE ARGS...
  local want=$1 out=$2 err=$3 rc=0
  shift 3
  env -u DISPLAY "$E2E_EXE" "$@" >"$out" 2>"$err" </dev/null || rc=$?
  [ "$rc" -eq "$want" ] || e2e_fail "kalvern $* ended with $rc, want $want ($(cat "$err"))"
}
o=$E2E_OUT/out.txt
e=$E2E_OUT/err.txt
expect_status 0 "$o" "$e" --help
grep -q '^usage: kalvern ' "$o" || e2e_fail "--help prints no usage"
grep -q -- '--verify FILE' "$o" || e2e_fail "--help does not list --verify"
[ ! -s "$e" ] || e2e_fail "--help wrote to stderr"
expect_status 0 "$o" "$e" --version
version=$(sed -n 's/^project(kalvern VERSION \([0-9.]*\).*/\1/p' "$KALVERN_SOURCE_DIR/CMakeLists.txt")
[ "$(cat "$o")" = "kalvern $version" ] || e2e_fail "--version printed '$(cat "$o")'"
for args in "--bogus" "--record" "--verify=" "-x y"; do
  # shellcheck disable=SC2086
  expect_status 2 "$o" "$e" $args
  [ "$(wc -l <"$e")" -eq 1 ] || e2e_fail "kalvern $args: $(wc -l <"$e") lines on stderr"
  grep -q 'usage: kalvern' "$e" || e2e_fail "kalvern $args: no usage on stderr"
  [ ! -s "$o" ] || e2e_fail "kalvern $args wrote to stdout"
done

# Hostile recordings: one line, status 2, no crash, for --verify and --replay alike.
good=$KALVERN_SOURCE_DIR/tests/data/replays/game-over-on-level-1.kvr
bad=$E2E_OUT/bad
mkdir -p "$bad"
: >"$bad/empty.kvr"
head -c 20 "$good" >"$bad/cut-header.kvr"
head -c 1000 "$good" >"$bad/cut-frames.kvr"
{ printf 'KALVREPX'; tail -c +9 "$good"; } >"$bad/magic.kvr"
{ head -c 8 "$good"; printf '\002\000\000\000'; tail -c +13 "$good"; } >"$bad/version.kvr"
{ head -c 32 "$good"; printf '\377\377\377\177'; tail -c +37 "$good"; } >"$bad/claims-more.kvr"
head -c 5000 /dev/urandom >"$bad/random.kvr"
{ printf 'KALVREPL'; head -c 5000 /dev/urandom; } >"$bad/random-after-magic.kvr"
for f in "$bad"/*.kvr "$bad/missing.kvr"; do
  for mode in --verify --replay; do
    expect_status 2 "$o" "$e" "$mode" "$f"
    [ "$(wc -l <"$e")" -eq 1 ] || e2e_fail "$mode $(basename "$f"): $(wc -l <"$e") lines on stderr"
    grep -q '^kalvern: ' "$e" || e2e_fail "$mode $(basename "$f"): $(cat "$e")"
  done
done

# The helpers start the program with no arguments: a wrapper gives them, and becomes the
# program (its process is the game's).
with_args() {
  local wrapper=$E2E_OUT/kalvern-with-args
  { echo '#!/bin/sh'; printf 'exec %q' "$GAME"; printf ' %q' "$@"; echo; } >"$wrapper"
  chmod +x "$wrapper"
  E2E_EXE=$wrapper
}
GAME=$E2E_EXE

# ---- a game recorded with real key presses -----------------------------------------
rec=$E2E_OUT/game.kvr
rm -f "$rec"
with_args --record "$rec"
e2e_follow_recording "$rec"
e2e_open_main_window
e2e_key Return
e2e_await_press 16 "Return on the title"
# The game as played: fire held throughout, steps and sweepcharges at a player's pace.
# The pauses are part of that play (its length is what the replay is timed against).
e2e_keydown space
for step in 1 2 3 4 5 6; do
  e2e_keydown Left; sleep 0.3; e2e_keyup Left
  sleep 0.7
  e2e_keydown Right; sleep 0.4; e2e_keyup Right
  [ "$step" -eq 3 ] && e2e_key z
  [ "$step" -eq 5 ] && e2e_key Down
  sleep 0.6
done
e2e_keyup space
# The release read, so the recording ends with every key up.
released() { [ "$(e2e_recorded_keys "$rec" | tail -n 1)" = 0 ]; }
e2e_until 30 released || e2e_fail "the game did not read the release of Space"
e2e_quit
if grep -q 'kalvern:' "$E2E_OUT/game.err"; then
  e2e_fail "recording said: $(cat "$E2E_OUT/game.err")"
fi

# No display: where the backend still opens a window of its own to verify, SDL's dummy
# drivers serve.
verify() { env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$GAME" --verify "$@"; }
line1=$(verify "$rec" 2>"$e") || e2e_fail "--verify failed: $(cat "$e")"
line2=$(verify "$rec" 2>"$e") || e2e_fail "--verify failed: $(cat "$e")"
e2e_log "recorded: $line1"
[ "$line1" = "$line2" ] || e2e_fail "two verifications differ: '$line1' and '$line2'"
frames=$(echo "$line1" | sed -n 's/^frames \([0-9]*\) score \([0-9]*\) .*/\1/p')
score=$(echo "$line1" | sed -n 's/^frames [0-9]* score \([0-9]*\) .*/\1/p')
[ "${frames:-0}" -gt 300 ] || e2e_fail "only ${frames:-no} frames recorded"
[ "${score:-0}" -gt 0 ] || e2e_fail "the recorded game scored nothing: $line1"
echo "$line1" >"$E2E_OUT/game.line"

# ---- replayed in its window, to its end -------------------------------------------
with_args --replay "$rec"
e2e_start_game
shots=0
prev=""
changes=0
start=$(date +%s)
while kill -0 "$E2E_GAME_PID" 2>/dev/null && [ $(( $(date +%s) - start )) -lt 40 ]; do
  shot=$E2E_OUT/replay-$shots.png
  e2e_shot "$shot" 2>/dev/null || break
  sum=$(md5sum <"$shot" | cut -d' ' -f1)
  [ "$sum" != "$prev" ] && changes=$((changes + 1))
  prev=$sum
  shots=$((shots + 1))
  sleep 1  # one look a second: the looks are counted against the replay's pace
done
e2e_wait_exit 5 || e2e_fail "the replay did not end by itself"
[ "$E2E_RC" -eq 0 ] || e2e_fail "the replay ended with status $E2E_RC"
elapsed=$(( $(date +%s) - start ))
# A picture that moves differs at each look (a frozen one after the first): 5 changes,
# or all the looks but one where a busy machine took fewer than 6 in the replay's time.
want=$(( shots - 1 < 5 ? shots - 1 : 5 ))
want=$(( want < 2 ? 2 : want ))
[ "$changes" -ge "$want" ] || e2e_fail "the replay's picture changed $changes times in $shots looks"
# The recorded game took about 14 s; at its pace the replay does too.
[ "$elapsed" -ge 10 ] || e2e_fail "the replay took $elapsed s, not the recorded pace"

# ---- a game killed while recording keeps all but its last second --------------------
killed=$E2E_OUT/killed.kvr
with_args --record "$killed"
e2e_follow_recording "$killed"
e2e_start_game
e2e_focus "$E2E_WIN"
e2e_key Return
e2e_await_press 16 "Return on the title"
# Two seconds of play since the press counted on disk, then killed inside the next
# gathering of frames.
kept=$((E2E_REC_POLL + 120))
counted() { [ "$(e2e_recorded_count "$killed")" -ge "$kept" ]; }
e2e_until 60 counted || e2e_fail "the recording never counted $kept frames: $(e2e_recorded_count "$killed")"
kill -9 "$E2E_GAME_PID"
wait "$E2E_GAME_PID" 2>/dev/null || true
E2E_GAME_PID=""
line=$(verify "$killed" 2>"$e") || e2e_fail "the killed game's recording does not read: $(cat "$e")"
frames=$(echo "$line" | sed -n 's/^frames \([0-9]*\) .*/\1/p')
# What was counted on disk before the kill is kept; at most the gathering after it is lost.
[ "${frames:-0}" -ge "$kept" ] || e2e_fail "the killed game kept only ${frames:-no} frames of $kept counted"

# ---- killed between a write of frames and the count that covers them, or by a full disk
# The game started by a wrapper that first runs the shell line $1 (a limit), then becomes
# the command that follows; nothing is pressed: the title screen's frames are recorded.
with_prefix() {
  local wrapper=$E2E_OUT/kalvern-with-prefix
  { echo '#!/bin/sh'; echo "$1"; shift; printf 'exec'; printf ' %q' "$@"; echo; } >"$wrapper"
  chmod +x "$wrapper"
  E2E_EXE=$wrapper
}
# The 5th positioned write is the second second's count: the kill lands on entering it,
# after the frames it would count.
cut=$E2E_OUT/cut.kvr
rm -f "$cut"
with_prefix 'ulimit -c 0' strace -f -qq -o /dev/null -e trace=pwrite64 \
  -e inject=pwrite64:signal=SIGKILL:when=5 "$GAME" --record "$cut"
e2e_launch
e2e_wait_exit 90 || e2e_fail "the game under strace was not killed at its 5th write"
size=$(stat -c %s "$cut")
count=$(e2e_recorded_count "$cut")
[ $(( (size - 36) / 9 )) -gt "$count" ] ||
  e2e_fail "the kill did not fall between frames and count: $size bytes, $count counted"
line=$(verify "$cut" 2>"$e") || e2e_fail "a game killed between two writes does not read: $(cat "$e")"
e2e_log "killed between frames and count ($size bytes, $count counted): $line"
[[ $line == "frames $count "* ]] || e2e_fail "the killed game read as '$line', not its $count frames"

# A disk that fills up: at 12 KiB (24 blocks of 512 bytes) the game is stopped (SIGXFSZ)
# inside a write of frames. The sound goes nowhere: the sound server's client would size
# its shared memory past the limit first.
full=$E2E_OUT/full.kvr
rm -f "$full"
with_prefix 'ulimit -c 0; ulimit -f 24; export SDL_AUDIODRIVER=dummy' "$GAME" --record "$full"
e2e_launch
e2e_wait_exit 120 || e2e_fail "the game was not stopped by the full disk"
[ "$(stat -c %s "$full")" -eq 12288 ] || e2e_fail "the full disk left $(stat -c %s "$full") bytes"
line=$(verify "$full" 2>"$e") || e2e_fail "a recording cut by a full disk does not read: $(cat "$e")"
e2e_log "cut by a full disk: $line"
frames=$(echo "$line" | sed -n 's/^frames \([0-9]*\) .*/\1/p')
[ "${frames:-0}" -gt 1000 ] || e2e_fail "the full disk's recording kept only ${frames:-no} frames"

# ---- a recording that cannot be written ---------------------------------------------
with_args --record /nonexistent-folder/game.kvr
e2e_start_game
said() { grep -q '^kalvern: ' "$E2E_OUT/game.err"; }
e2e_until 10 said || e2e_fail "an unwritable recording was not said on stderr"
e2e_focus "$E2E_WIN"
e2e_quit
[ "$(grep -c '^kalvern: ' "$E2E_OUT/game.err")" -eq 1 ] ||
  e2e_fail "an unwritable recording said: $(cat "$E2E_OUT/game.err")"
e2e_log "ok"
