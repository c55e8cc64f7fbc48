#!/usr/bin/env bash
# The main window as a new player meets it: the caption and client size, the title
# screen where the tube's formulas put it, a new game, Right, a wide window letterboxed,
# fullscreen and back, a small window, Esc.
# e2e-profiles: native wine
. "$(dirname "$0")/lib.sh"

# How many of the 16 radial lines show the blue web in screenshot $1. A game is under
# way: the ship's lane is marked in yellow and enemies may cross a line or two.
web_hits() {
  local i x y n=0
  for i in $(seq 0 15); do
    read -r x y <<<"$(e2e_probe radial 1 "$i")"
    e2e_colour_near "$1" "$x" "$y" 70 140 255 2 && n=$((n + 1))
  done
  echo "$n"
}
# Fails unless the lane's radial line on side $2 (0 or 1) is marked in screenshot $3.
marked() {
  local x y
  read -r x y <<<"$(e2e_probe marked 1 "$1" "$2")"
  e2e_colour_near "$3" "$x" "$y" 255 240 120 2
}
# The client is $1 x $2 (at $3,$4 when given); else MISS says where it is.
placed() {
  e2e_geometry "$win"
  [ "$WW" -eq "$1" ] && [ "$WH" -eq "$2" ] && { [ $# -lt 4 ] || { [ "$WX" -eq "$3" ] && [ "$WY" -eq "$4" ]; }; } &&
    return 0
  MISS="the client is ${WW}x$WH at $WX,$WY, want $1x$2${3:+ at $3,$4}"
  return 1
}
# Sizes the client to $1 x $2.
resize() {
  xdotool windowsize "$win" "$1" "$2"
  e2e_until 10 placed "$1" "$2" || e2e_fail "resized: $MISS"
}

e2e_record "$E2E_OUT/game.kvr"
e2e_open_main_window
e2e_log "window $win at $WX,$WY size ${WW}x$WH"
[ "$WW" -eq 1024 ] && [ "$WH" -eq 768 ] || e2e_fail "client is ${WW}x$WH, want 1024x768"
# Centred on the 2560 x 1600 screen. wine centres the whole window, its frame included,
# so there the client sits a little low.
[ "$WX" -eq 768 ] && [ "$WY" -ge 416 ] && [ "$WY" -le $((416 + $(e2e_pick 0 24))) ] ||
  e2e_fail "window at $WX,$WY, not centred"

# Title screen: the blue web of level 1 and a spike along the whole of every lane. The
# looks go on until one shows it all (MISS says what the last one missed), for 10 s.
title_shown() {
  local shot=$E2E_OUT/title.png lane i x y
  e2e_shot "$shot"
  for lane in 0 4 8 12; do
    read -r x y <<<"$(e2e_probe spike 1 "$lane")"
    e2e_colour_near "$shot" "$x" "$y" 80 255 110 1 || { MISS="no spike in lane $lane at $x,$y"; return 1; }
  done
  for i in 2 6 10 14; do
    read -r x y <<<"$(e2e_probe radial 1 "$i")"
    e2e_colour_near "$shot" "$x" "$y" 70 140 255 2 || { MISS="radial line $i is not blue"; return 1; }
  done
  for i in 0 2 6 10 14; do
    read -r x y <<<"$(e2e_probe rim 1 "$i" 0)"
    e2e_colour_near "$shot" "$x" "$y" 70 140 255 2 || { MISS="rim point $i is not on the blue web"; return 1; }
  done
}
e2e_until 10 title_shown || e2e_fail "$MISS"

# Enter starts a game, and Right, pressed straight after it, moves the ship from lane 8 to
# lane 9: the game reads it within the new ship's first moments, where nothing can reach
# it yet, and a lost ship comes back in its lane. The press is shorter than the 0.075 s
# step cooldown, so it steps once (lane 10 would be two steps). Then the spikes have vanished, lane 9 is marked pale
# yellow (while the ship is in play) and not lane 8, and the ship itself is drawn there
# (it blinks while it cannot be hit).
game_shown() {
  local shot=$E2E_OUT/play.png side x y
  e2e_shot "$shot"
  read -r x y <<<"$(e2e_probe spike 1 4)"
  e2e_colour_near "$shot" "$x" "$y" 80 255 110 2 && { MISS="a spike is still drawn after Enter"; return 1; }
  marked 8 0 "$shot" && { MISS="lane 8 is still marked after Right"; STAYED=1; return 1; }
  for side in 0 1; do
    marked 9 "$side" "$shot" || { MISS="radial line $((9 + side)) of lane 9 is not marked"; return 1; }
  done
  read -r x y <<<"$(e2e_probe ship 1 9)"
  e2e_colour_near "$shot" "$x" "$y" 255 240 60 2 || { MISS="no ship in lane 9"; return 1; }
}
e2e_key Return
# Timed by xdotool itself: a hold that two separate commands make can stretch past the
# cooldown on a busy machine, and step twice.
xdotool keydown Right sleep 0.03 keyup Right
STAYED=0
e2e_until 20 game_shown || e2e_fail "$MISS$( ((STAYED)) && echo "; a look showed lane 8 still marked after Right")"
# Enter and Right were read, in that order (at most in one poll). The file trails the
# game by up to a second of play (the screen showed lane 9 while it held Enter alone).
enter_then_right() {
  presses=$(e2e_recorded_presses)
  [[ $presses == "16 2"* || $presses == "18"* ]]
}
e2e_until 60 enter_then_right || e2e_fail "the game read the keys as '$presses', not Enter then Right"

# Resizing keeps the picture uniform with black bars: at 2048 x 768 the frame keeps its
# size, 512 pixels in.
wide_shown() {
  local shot=$E2E_OUT/wide.png x y
  e2e_shot "$shot"
  e2e_pixel_near "$shot" $((WX + 100)) $((WY + 400)) 0 0 0 0 || { MISS="left bar is not black"; return 1; }
  for x in 1900 1950; do
    e2e_pixel_near "$shot" $((WX + x)) $((WY + 400)) 0 0 0 0 || { MISS="right bar is not black"; return 1; }
  done
  read -r x y <<<"$(e2e_probe radial 1 2)"
  e2e_colour_near "$shot" "$x" "$y" 70 140 255 2 || { MISS="the web is not centred in the wide window"; return 1; }
  HITS=$(web_hits "$shot")
  [ "$HITS" -ge 11 ] || { MISS="the web is not centred in the wide window ($HITS of 16 radial lines)"; return 1; }
}
resize 2048 768
e2e_until 10 wide_shown || e2e_fail "$MISS"
e2e_log "wide window: $HITS of 16 radial lines where the letterboxed frame puts them"

# F11: the window covers the whole screen without a frame, the frame scaled into it;
# F11 again gives the wide window back.
scaled_shown() {
  e2e_shot "$E2E_OUT/fullscreen.png"
  HITS=$(web_hits "$E2E_OUT/fullscreen.png")
  [ "$HITS" -ge 11 ] || { MISS="the web is not scaled into the screen ($HITS of 16 radial lines)"; return 1; }
}
e2e_focus "$win"
e2e_key F11
e2e_until 10 placed 2560 1600 0 0 || e2e_fail "fullscreen: $MISS"
e2e_until 10 scaled_shown || e2e_fail "$MISS"
e2e_log "fullscreen: $HITS of 16 radial lines where the scaled frame puts them"
e2e_key F11
e2e_until 10 placed 2048 768 || e2e_fail "back from fullscreen: $MISS"

# At 512 x 384 the frame is drawn at half size.
half_shown() {
  local shot=$E2E_OUT/small.png x y
  e2e_shot "$shot"
  read -r x y <<<"$(e2e_probe radial 1 2)"
  e2e_colour_near "$shot" "$x" "$y" 70 140 255 2
}
resize 512 384
e2e_until 10 half_shown || e2e_fail "the web is not drawn at half size"

# Esc ends the program with status 0 within a second (wine waits 2 s for a window
# manager that Xvfb has not, when it takes the window down).
e2e_focus "$win"
e2e_quit "$(e2e_pick 1 6)"
e2e_log "ok"
