#!/usr/bin/env bash
# A gamepad plays: Start begins a game, the d-pad and the stick past half its travel step
# the marked lane, a short push does not, A fires down the lane, and a pad pulled out
# while it holds a direction stops the ship. The pad is a virtual one played from a
# script by a test build of the game (see pad_driver.cpp).
. "$(dirname "$0")/lib.sh"

[ -x "${KALVERN_PAD_GAME:-}" ] || e2e_fail "KALVERN_PAD_GAME names no pad build of the game"
E2E_EXE=$KALVERN_PAD_GAME
fifo=$E2E_OUT/pad.fifo
rm -f "$fifo"
mkfifo "$fifo"
exec 7<>"$fifo"  # read-write, so opening never blocks and the game's reads never see EOF
pad() { echo "$*" >&7; }

e2e_start_xvfb 2560 1600
e2e_start_game KALVERN_PAD_FIFO="$fifo"
win=$E2E_WIN
e2e_focus "$win"
e2e_geometry "$win"
pad plug
sleep 1

# The marked lane: its two radial lines drawn pale yellow halfway down the tube.
radial_marked() {  # shot index
  local x1 y1 x2 y2
  read -r x1 y1 <<<"$(e2e_tube_point 0 "$2" 0.5 "$WX" "$WY")"
  read -r x2 y2 <<<"$(e2e_tube_point 0 "$2" 0.7 "$WX" "$WY")"
  e2e_colour_near "$1" $(((x1 + x2) / 2)) $(((y1 + y2) / 2)) 255 240 120 2 12
}
expect_lane() {  # lane name
  local shot=$E2E_OUT/$2.png
  sleep 0.3
  e2e_shot "$shot"
  radial_marked "$shot" "$1" && radial_marked "$shot" $(($1 + 1)) ||
    e2e_fail "$2: lane $1 is not the marked one"
  radial_marked "$shot" $(($1 - 1)) && e2e_fail "$2: lane $(($1 - 1)) is marked too"
  radial_marked "$shot" $(($1 + 2)) && e2e_fail "$2: lane $(($1 + 1)) is marked too"
  return 0
}
# Points of lane 8's centre line, from near the rim to far down, in shot colour.
shot_points() {
  local z x y n=0
  for z in $(seq 0.06 0.02 0.9); do
    read -r x y <<<"$(e2e_tube_point 0 lane8 "$z" "$WX" "$WY")"
    e2e_colour_near "$1" "$x" "$y" 255 255 140 1 10 && n=$((n + 1))
  done
  echo $n
}

pad button start 1; sleep 0.15; pad button start 0
sleep 1.6
expect_lane 8 start

pad button dpleft 1; sleep 0.05; pad button dpleft 0
expect_lane 7 dpad-left
pad axis leftx 30000; sleep 0.05; pad axis leftx 0
expect_lane 8 stick-right
pad axis leftx -12000; sleep 0.4; pad axis leftx 0
expect_lane 8 stick-short

e2e_shot "$E2E_OUT/before-fire.png"
[ "$(shot_points "$E2E_OUT/before-fire.png")" -eq 0 ] || e2e_fail "shots in lane 8 before A"
pad button a 1
sleep 0.4
e2e_shot "$E2E_OUT/fire.png"
pad button a 0
n=$(shot_points "$E2E_OUT/fire.png")
e2e_log "A held: $n points of lane 8 in shot colour"
[ "$n" -ge 3 ] || e2e_fail "A did not fire down lane 8"

# Pulled out while holding right: the ship stops wherever it got to.
pad button dpright 1
sleep 0.2
pad unplug
sleep 0.3
e2e_shot "$E2E_OUT/unplug-1.png"
sleep 0.6
e2e_shot "$E2E_OUT/unplug-2.png"
lane=""
for l in $(seq 0 15); do
  radial_marked "$E2E_OUT/unplug-2.png" "$l" && radial_marked "$E2E_OUT/unplug-2.png" $(((l + 1) % 16)) && lane=$l
done
[ -n "$lane" ] || e2e_fail "no marked lane after the unplug"
e2e_log "the ship stopped in lane $lane"
[ "$lane" -ne 8 ] || e2e_fail "the held d-pad never moved the ship"
radial_marked "$E2E_OUT/unplug-1.png" "$lane" && radial_marked "$E2E_OUT/unplug-1.png" $(((lane + 1) % 16)) ||
  e2e_fail "the ship still moved after the pad was pulled out"

exec 7>&-
e2e_focus "$win"
e2e_key Escape
e2e_wait_exit 2 || e2e_fail "still running after Esc"
[ "$E2E_RC" -eq 0 ] || e2e_fail "exit status $E2E_RC"
grep -q 'pad driver' "$E2E_OUT/game.err" && e2e_fail "the pad script was not understood"
e2e_log "ok"
