#!/usr/bin/env bash
# A gamepad plays: Start begins a game, the d-pad and the stick past half its travel step
# the marked lane, a push short of half does not, A fires down the lane, and a pad pulled
# out while it holds a direction stops the ship. The pad is a virtual one played from a
# script by a test build of the game (see pad_driver.cpp).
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
pad() { echo "$*" >&7; }
# tap button NAME | tap axis NAME VALUE: held until the game has read it in one frame;
# waits for the driver to say so.
tap() {
  local before i
  before=$(wc -l <"$ack")
  pad tap "$@"
  for i in $(seq 1 600); do
    [ "$(wc -l <"$ack")" -gt "$before" ] && return 0
    sleep 0.05
  done
  e2e_fail "the game never read the tap $*"
}

e2e_start_xvfb 2560 1600
e2e_start_game KALVERN_PAD_FIFO="$fifo" KALVERN_PAD_ACK="$ack"
win=$E2E_WIN
e2e_focus "$win"
e2e_geometry "$win"
pad plug
sleep 1

# The marked lane: its two radial lines drawn pale yellow halfway down the tube. Enemies
# fire back, so the ship may be lost at any moment; then no lane is marked until it is
# back, and a step that met a lost ship is tried again.
# Probing costs one convert per picture, so a look takes a fraction of a second and the
# checks keep up with the game. look FILE: the window's client area alone.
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
# Waits for the ship and prints its lane. Idle between checks, it loses every ship
# before long: when none has come back for a while, Enter starts the next game.
ship_lane() {
  local i l
  for i in $(seq 1 40); do
    look "$E2E_OUT/look.png"
    l=$(marked_lane "$E2E_OUT/look.png")
    [ -n "$l" ] && { echo "$l"; return 0; }
    [ $((i % 12)) -eq 0 ] && e2e_key Return
    sleep 0.1
  done
  return 1
}
# Returns once the game has presented the frame that read the last tap: it reads the
# pad again in the frame after it, and the first of these two taps may still be read in
# that same frame. The stick's vertical axis steers nothing.
presented() { tap axis lefty 0; tap axis lefty 0; }
# The lives as the HUD shows them in FILE: its pixels where the digit is drawn.
read -r lx0 ly0 <<<"$(e2e_geometry_tool --window 1024 768 --at 0 0 text lives 3 6 0 0)"
read -r lx1 ly1 <<<"$(e2e_geometry_tool --window 1024 768 --at 0 0 text lives 3 6 1 2)"
LIVES_CELL="$((lx1 - lx0 + 3))x$((ly1 - ly0 + 3))+$((lx0 - 1))+$((ly0 - 1))"
lives_seen() { convert "$1" -crop "$LIVES_CELL" +repage rgb:- | md5sum; }
# step NAME DELTA TAP...: a tap that the game reads in one frame must move the ship
# DELTA lanes. A step that met a lost ship is tried again for a minute: the slower the
# machine, the longer each look, and the more ships the idle game loses meanwhile.
step() {
  local before after lives name=$1 delta=$2 deadline=$((SECONDS + 60))
  shift 2
  while [ $SECONDS -lt $deadline ]; do
    before=$(ship_lane) || e2e_fail "$name: no ship in sight"
    lives=$(lives_seen "$E2E_OUT/look.png")
    tap "$@"
    presented
    look "$E2E_OUT/$name.png"
    after=$(marked_lane "$E2E_OUT/$name.png")
    [ -n "$after" ] || { e2e_log "$name: the ship was lost meanwhile, again"; continue; }
    # Lost and back already, where it was lost, at a slow machine's pace.
    [ "$(lives_seen "$E2E_OUT/$name.png")" = "$lives" ] ||
      { e2e_log "$name: a ship was lost meanwhile, again"; continue; }
    [ "$after" -eq $(((before + delta + 16) % 16)) ] ||
      e2e_fail "$name: the ship went from lane $before to $after, want $delta"
    e2e_log "$name: lane $before -> $after"
    return 0
  done
  e2e_fail "$name: the ship kept being lost"
}
shot_points() {  # FILE LANE: how many points of the lane's centre line are in shot colour
  local z x y
  for z in $(seq 0.06 0.02 0.9); do
    read -r x y <<<"$(e2e_tube_point 0 "lane$2" "$z")"
    echo "$z $x $y"
  done | near "$1" 255 255 140 10 | wc -l
}

tap button start
lane=$(ship_lane) || e2e_fail "Start did not begin a game"
[ "$lane" -eq 8 ] || e2e_fail "the game began with the ship in lane $lane"

step dpad-left -1 button dpleft
step dpad-right 1 button dpright
step stick-left -1 axis leftx -30000
step stick-right 1 axis leftx 30000
step stick-short 0 axis leftx -13000

fired=""
for attempt in 1 2 3; do
  lane=$(ship_lane) || e2e_fail "no ship to fire"
  look "$E2E_OUT/before-fire.png"
  [ "$(shot_points "$E2E_OUT/before-fire.png" "$lane")" -eq 0 ] || e2e_fail "shots in lane $lane before A"
  # Held until the shots are seen down the lane (a busy machine plays fewer frames in a
  # given time), for a generous 8 s at most, or until the ship is lost.
  pad button a 1
  alive=""
  deadline=$((SECONDS + 8))
  while :; do
    look "$E2E_OUT/fire.png"
    n=$(shot_points "$E2E_OUT/fire.png" "$lane")
    [ "$n" -ge 3 ] && { fired=1; break; }
    alive=$(marked_lane "$E2E_OUT/fire.png")
    [ -n "$alive" ] && [ "$SECONDS" -lt "$deadline" ] || break
  done
  pad button a 0
  e2e_log "A held: $n points of lane $lane in shot colour"
  [ -n "$fired" ] && break
  [ -n "$alive" ] && break  # alive all along and not firing: a fault
  sleep 0.5
done
[ -n "$fired" ] || e2e_fail "A did not fire down the ship's lane"

# Pulled out while holding right: the ship stops wherever it got to.
stopped=""
for attempt in 1 2 3; do
  before=$(ship_lane) || e2e_fail "no ship before the unplug"
  pad button dpright 1
  sleep 0.2
  pad unplug
  sleep 0.3
  l1=$(ship_lane) || e2e_fail "no ship after the unplug"
  sleep 0.6
  look "$E2E_OUT/unplug.png"
  l2=$(marked_lane "$E2E_OUT/unplug.png")
  e2e_log "held right from lane $before, unplugged: lane $l1, then ${l2:-(ship lost)}"
  if [ -n "$l2" ] && [ "$l1" -ne "$before" ]; then
    [ "$l2" -eq "$l1" ] || e2e_fail "the ship still moved after the pad was pulled out"
    stopped=1
    break
  fi
  pad plug
  sleep 0.5
done
[ -n "$stopped" ] || e2e_fail "the held d-pad never moved the ship before the unplug"

exec 7>&-
e2e_focus "$win"
e2e_quit
grep -q 'pad driver' "$E2E_OUT/game.err" && e2e_fail "the pad script was not understood"
e2e_log "ok"
