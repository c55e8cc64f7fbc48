#!/usr/bin/env bash
# A window far larger than memory allows, as a hostile or unlucky user may make it. With
# the address space capped, the game draws nothing at sizes whose picture it cannot hold,
# keeps running, gives the memory of a huge picture back when the window shrinks, and
# draws again at an ordinary size. Then with no limit at all: a window of 65535 x 65535,
# whose picture would take 17 GB, is not drawn (a picture past 1 GiB never is), resident
# memory stays under 1 GB while it lasts, and back at 1024 x 768 the game draws again and
# Esc ends it with status 0.
# e2e-profiles: native
. "$(dirname "$0")/lib.sh"

# Back at 1024 x 768 (after the $1) the title screen is drawn again, and Esc still ends
# the game cleanly; the screenshot is kept as $2.png.
client_is() { e2e_geometry "$win"; [ "$WW" -eq "$1" ] && [ "$WH" -eq "$2" ]; }
kb() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$E2E_GAME_PID/status"; }
# The game records its frames, so a test knows it has run at a size instead of guessing
# how long a busy machine takes. While it is waited for, the game must stay alive and
# under 1 GB resident: a picture drawn at 65535 x 65535 would grow without end.
rec=$E2E_OUT/frames.kvr
recorded_past() {
  kill -0 "$E2E_GAME_PID" 2>/dev/null || e2e_fail "the game died at ${WW}x$WH"
  [ "$(kb VmRSS)" -lt 1000000 ] || e2e_fail "resident memory reached $(kb VmRSS) kB at ${WW}x$WH"
  [ "$(e2e_recorded_count "$rec")" -gt "$1" ]
}
# Returns once X reports the client at $1 x $2 and the game has since written its
# recording twice: the frames of the second write all began after the resize reached the
# game, so the game has drawn (or refused to draw) at that size a second's worth of times.
ran_at() {
  local n
  e2e_until 30 client_is "$1" "$2" || e2e_fail "the client is ${WW}x$WH, not $1x$2"
  for _ in 1 2; do
    n=$(e2e_recorded_count "$rec")
    e2e_until 30 recorded_past "$n" || e2e_fail "the game ran no frames at $1 x $2"
  done
}
drawn() {
  local x y
  e2e_shot "$1"
  read -r x y <<<"$(e2e_probe spike 1 4)"
  e2e_colour_near "$1" "$x" "$y" 80 255 110 1
}
expect_drawn_again_then_quit() {
  local shot=$E2E_OUT/$2.png
  e2e_until 10 client_is 1024 768 || e2e_fail "the client is ${WW}x$WH"
  e2e_until 10 drawn "$shot" || e2e_fail "no picture after the $1 came back"
  e2e_focus "$win"
  e2e_quit
  grep -E 'bad_alloc|terminate called|Sanitizer' "$E2E_OUT/game.err" && e2e_fail "the game reported a fault"
  return 0
}

e2e_start_xvfb 1600 1200
# 2 GB of address space: the game starts in about 130 MB, a picture of 8000 x 8000 takes
# 256 MB, one of 32767 x 32767 4.3 GB and one of 65535 x 65535 17 GB.
exe=$E2E_EXE
limited=$E2E_OUT/limited.sh
printf '#!/bin/sh\nexec prlimit --as=%d -- "%s" "$@"\n' $((2 << 30)) "$E2E_EXE" >"$limited"
chmod +x "$limited"
E2E_EXE=$limited
E2E_ARGS=(--record "$rec")
rm -f "$rec"
e2e_start_game
win=$E2E_WIN
xdotool windowmove "$win" 0 0
ran_at 1024 768
start_rss=$(kb VmRSS)
for size in 65535x65535 32767x32767 8000x8000 1x1 1024x768; do
  xdotool windowsize "$win" "${size%x*}" "${size#*x}"
  ran_at "${size%x*}" "${size#*x}"
  e2e_log "$size: resident $(kb VmRSS) kB, peak $(kb VmHWM) kB"
  case $size in
    8000x8000) [ "$(kb VmRSS)" -gt $((start_rss + 200000)) ] || e2e_fail "8000 x 8000 held only $(kb VmRSS) kB" ;;
    1x1) [ "$(kb VmRSS)" -lt $((start_rss + 60000)) ] || e2e_fail "after 1 x 1 the game still holds $(kb VmRSS) kB" ;;
  esac
done

expect_drawn_again_then_quit window after

# No limit: nothing but the size rule keeps the picture from being allocated and drawn.
# Drawn, it would raise resident memory by about 0.5 GB a second and hold up the frame
# that draws it, so the wait for frames at that size ends at 1 GB or finds none.
E2E_EXE=$exe
rm -f "$rec"
e2e_start_game
win=$E2E_WIN
xdotool windowmove "$win" 0 0
ran_at 1024 768
xdotool windowsize "$win" 65535 65535
ran_at 65535 65535
e2e_log "65535x65535, no limit: resident $(kb VmRSS) kB, peak $(kb VmHWM) kB, mapped $(kb VmSize) kB"
[ "$(kb VmHWM)" -lt 1000000 ] || e2e_fail "resident memory reached $(kb VmHWM) kB at 65535 x 65535"
xdotool windowsize "$win" 1024 768
expect_drawn_again_then_quit "unlimited window" after-unlimited
e2e_log "ok"
