#!/usr/bin/env bash
# A gamepad plays, with the game recorded: the recording shows what each poll read. Start
# begins a game, the d-pad and the stick past half its travel step (the ship is seen to
# step once), a push short of half does not, A fires, and a pad pulled out while it holds
# a direction holds nothing any more. The pad is a virtual one played from a script by a
# test build of the game (see pad_driver.cpp).
# e2e-profiles: native
. "$(dirname "$0")/lib.sh"

[ -x "${KALVERN_PAD_GAME:-}" ] || e2e_fail "KALVERN_PAD_GAME names no pad build of the game"
E2E_EXE=$KALVERN_PAD_GAME
fifo=$E2E_OUT/pad.fifo
ack=$E2E_OUT/pad.ack
rm -f "$fifo" "$ack"
mkfifo "$fifo"
: >"$ack"
exec 7<>"$fifo"  # read-write, so opening never blocks and the game's reads never see EOF
limit=60  # seconds for any state to come, however busy the machine
# pad LINE: a script line for the driver, taken in order.
pad() { echo "$*" >&7; }
acked() { [ "$(wc -l <"$ack")" -gt "$1" ]; }
# pad_done LINE: plug, unplug or a tap (tap button NAME | tap axis NAME VALUE, held until
# the game has read it in one frame), waited for until the driver says it is done.
pad_done() {
  local before
  before=$(wc -l <"$ack")
  pad "$@"
  e2e_until "$limit" acked "$before" || e2e_fail "the pad driver never did '$*'"
}

e2e_record "$E2E_OUT/pad.kvr"
e2e_start_xvfb 2560 1600
e2e_start_game KALVERN_PAD_FIFO="$fifo" KALVERN_PAD_ACK="$ack"
win=$E2E_WIN
e2e_focus "$win"
e2e_geometry "$win"
pad_done plug

# The marked lane: its two radial lines drawn pale yellow halfway down the tube.
# look FILE: the window's client area alone.
look() { xwd -root -silent | convert xwd:- -crop "1024x768+$WX+$WY" +repage "$1"; }
# near FILE R G B TOL < "tag x y" lines: prints each tag with a pixel within TOL of the
# colour somewhere in the 3 x 3 pixels around its point.
near() {
  local fmt="" tag x y dx dy
  while read -r tag x y; do
    for dx in -1 0 1; do for dy in -1 0 1; do
      fmt+="$tag %[fx:int(255*p{$((x + dx)),$((y + dy))}.r)] %[fx:int(255*p{$((x + dx)),$((y + dy))}.g)] %[fx:int(255*p{$((x + dx)),$((y + dy))}.b)]\n"
    done; done
  done
  convert "$1" -format "$fmt" info: | awk -v r="$2" -v g="$3" -v b="$4" -v t="$5" '
    function d(a, c) { return a > c ? a - c : c - a }
    d($2, r) <= t && d($3, g) <= t && d($4, b) <= t && !seen[$1]++ { print $1 }'
}
radial_points() {
  local r x1 y1 x2 y2
  for r in $(seq 0 15); do
    read -r x1 y1 <<<"$(e2e_tube_point 0 "$r" 0.5)"
    read -r x2 y2 <<<"$(e2e_tube_point 0 "$r" 0.7)"
    echo "$r $(((x1 + x2) / 2)) $(((y1 + y2) / 2))"
  done
}
RADIALS=$(radial_points)
marked_lane() {  # FILE: prints the marked lane, or nothing
  local r marked=()
  for r in $(near "$1" 255 240 120 12 <<<"$RADIALS"); do marked[r]=1; done
  for r in $(seq 0 15); do
    [ -n "${marked[r]:-}" ] && [ -n "${marked[(r + 1) % 16]:-}" ] && { echo "$r"; return; }
  done
  return 0
}
# True when the ship is in lane $1 on the screen now.
lane_is() {
  look "$E2E_OUT/look.png"
  [ "$(marked_lane "$E2E_OUT/look.png")" = "$1" ]
}

# Each press is waited for in the recording before the next, so that no poll holds two,
# and two presses in a row are never the same keys.
pad_done tap button start
e2e_await_press 16 Start
e2e_until "$limit" lane_is 8 || e2e_fail "Start did not begin a game with the ship in lane 8"
# The steps first, while the tube is still empty.
pad_done tap button dpleft
e2e_until "$limit" lane_is 7 || e2e_fail "the d-pad's left did not step the ship from lane 8 to 7"
e2e_await_press 1 "the d-pad's left"
pad_done tap button dpright
e2e_await_press 2 "the d-pad's right"
pad_done tap axis leftx -30000
e2e_await_press 1 "the stick pushed left"
pad_done tap axis leftx 30000
e2e_await_press 2 "the stick pushed right"
# Short of half its travel: read, and nothing, so the next press the recording shows is A.
pad_done tap axis leftx -13000
pad_done tap button a
e2e_await_press 4 "A (after the stick pushed short of half)"

# Pulled out while holding right: once it is gone, a poll holds the keyboard's Left alone.
pad button dpright 1
e2e_await_press 2 "the d-pad held right"
pad_done unplug
xdotool keydown Left sleep 0.03 keyup Left
e2e_await_press 1 "Left on the keyboard after the pad was pulled out"

exec 7>&-
e2e_focus "$win"
e2e_quit
grep -q 'pad driver' "$E2E_OUT/game.err" && e2e_fail "the pad script was not understood"
want="16 1 2 1 2 4 2 1 32"
presses=$(e2e_recorded_presses)
[ "$presses" = "$want" ] || e2e_fail "the polls read '$presses', want '$want'"
e2e_log "ok: the polls read $presses"
