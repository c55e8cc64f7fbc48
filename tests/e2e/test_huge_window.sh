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
e2e_start_game
win=$E2E_WIN
xdotool windowmove "$win" 0 0

kb() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$E2E_GAME_PID/status"; }
rss_above() { [ "$(kb VmRSS)" -gt "$1" ]; }
rss_below() { [ "$(kb VmRSS)" -lt "$1" ]; }
start_rss=$(kb VmRSS)
for size in 65535x65535 32767x32767 8000x8000 1x1 1024x768; do
  xdotool windowsize "$win" "${size%x*}" "${size#*x}"
  # The 8000 x 8000 picture is held, and given back at 1 x 1, as soon as the game has
  # drawn at that size; a busy machine draws later. At the other sizes nothing is to
  # come of it: the game is given the time to try.
  case $size in
    8000x8000) e2e_until 20 rss_above $((start_rss + 200000)) || e2e_fail "8000 x 8000 held only $(kb VmRSS) kB" ;;
    1x1) e2e_until 20 rss_below $((start_rss + 60000)) || e2e_fail "after 1 x 1 the game still holds $(kb VmRSS) kB" ;;
    *) sleep 1.5 ;;
  esac
  kill -0 "$E2E_GAME_PID" 2>/dev/null || e2e_fail "the game died at $size"
  e2e_log "$size: resident $(kb VmRSS) kB, peak $(kb VmHWM) kB"
done

expect_drawn_again_then_quit window after

# No limit: nothing but the size rule keeps the picture from being allocated and drawn.
E2E_EXE=$exe
e2e_start_game
win=$E2E_WIN
xdotool windowmove "$win" 0 0
xdotool windowsize "$win" 65535 65535
# Drawing into memory taken for 65535 x 65535 raised resident memory by about 0.5 GB a
# second: a few seconds of looks show it.
peak=0
for _ in $(seq 1 8); do
  sleep 0.5
  kill -0 "$E2E_GAME_PID" 2>/dev/null || e2e_fail "the game died at 65535 x 65535 with no limit"
  rss=$(kb VmRSS)
  [ "$rss" -gt "$peak" ] && peak=$rss
done
e2e_geometry "$win"
e2e_log "65535x65535 (client ${WW}x$WH), no limit: resident at most $peak kB, peak $(kb VmHWM) kB, mapped $(kb VmSize) kB"
[ "$WW" -gt 16384 ] || e2e_fail "the window is only ${WW}x$WH: the test shows nothing"
[ "$peak" -lt 1000000 ] || e2e_fail "resident memory reached $peak kB at 65535 x 65535"
xdotool windowsize "$win" 1024 768
expect_drawn_again_then_quit "unlimited window" after-unlimited
e2e_log "ok"
