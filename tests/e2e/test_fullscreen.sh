#!/usr/bin/env bash
# Fullscreen: F11 and Alt+Enter make the window cover the screen with the frame scaled
# and letterboxed as for any client size, and bring it back to 1024 x 768 where it was;
# a held F11 toggles once; Alt+Enter on the title leaves the title up. Under wine, with
# no window manager, the Win32 driver's own borderless window covers the screen, so the
# same places hold to the pixel there.
# e2e-profiles: native wine
. "$(dirname "$0")/lib.sh"

SW=2560 SH=1600
e2e_start_xvfb $SW $SH
# The game's recording says when it has read the keys sent so far.
e2e_record "$E2E_OUT/game.kvr"
e2e_start_game
win=$E2E_WIN
e2e_focus "$win"
e2e_geometry "$win"
x0=$WX y0=$WY
[ "$WW" -eq 1024 ] && [ "$WH" -eq 768 ] || e2e_fail "client is ${WW}x$WH before fullscreen"

# The frame's place on a $SW x $SH client, and the left and right edges of the picture
# as presentation rounds them.
read -r scale ox oy left _ right _ <<<"$(e2e_frame_place "$SW" "$SH")"
e2e_log "fullscreen picture: scale $scale, columns $left..$((right - 1))"

placed() {  # w h x y: the window has that place
  e2e_geometry "$win"
  [ "$WW" -eq "$1" ] && [ "$WH" -eq "$2" ] && [ "$WX" -eq "$3" ] && [ "$WY" -eq "$4" ]
}
wait_geometry() {  # w h x y: waits up to 10 s for the window to take that place
  e2e_until 10 placed "$@" && return 0
  e2e_log "window is ${WW}x$WH at $WX,$WY, want $1x$2 at $3,$4"
  return 1
}

# The title screen's web, scaled into the fullscreen picture, and black bars beside it,
# in a screenshot into $1.png; else MISS says what is not.
fullscreen_frame() {
  local shot=$E2E_OUT/$1.png i x1 y1 x2 y2 y
  e2e_shot "$shot"
  for i in 2 6 10 14; do
    read -r x1 y1 <<<"$(e2e_tube_point 0 "$i" 0 "$ox" "$oy" "$scale")"
    read -r x2 y2 <<<"$(e2e_tube_point 0 "$i" 0.3 "$ox" "$oy" "$scale")"
    e2e_colour_near "$shot" $(((x1 + x2) / 2)) $(((y1 + y2) / 2)) 70 140 255 3 ||
      { MISS="$1: radial line $i is not where the scaled frame puts it"; return 1; }
  done
  # The bars: nothing but black left of the picture and right of it, top to bottom.
  for y in 0 400 800 1200 $((SH - 1)); do
    e2e_pixel_near "$shot" $((left - 1)) "$y" 0 0 0 0 || { MISS="$1: left bar not black at $y"; return 1; }
    e2e_pixel_near "$shot" "$right" "$y" 0 0 0 0 || { MISS="$1: right bar not black at $y"; return 1; }
  done
  [ "$(convert "$shot" -crop "${left}x$SH+0+0" -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)" = 0 ] ||
    { MISS="$1: something is drawn in the left bar"; return 1; }
  [ "$(convert "$shot" -crop "$((SW - right))x$SH+$right+0" -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)" = 0 ] ||
    { MISS="$1: something is drawn in the right bar"; return 1; }
}
# The window's place can come before the first frame drawn there: looks go on until one
# shows the frame, for 10 s.
check_fullscreen_frame() { e2e_until 10 fullscreen_frame "$1" || e2e_fail "$MISS"; }

windowed_frame() {
  local shot=$E2E_OUT/$1.png x1 y1 x2 y2
  e2e_shot "$shot"
  read -r x1 y1 <<<"$(e2e_tube_point 0 2 0 "$x0" "$y0")"
  read -r x2 y2 <<<"$(e2e_tube_point 0 2 0.3 "$x0" "$y0")"
  e2e_colour_near "$shot" $(((x1 + x2) / 2)) $(((y1 + y2) / 2)) 70 140 255 2
}
check_windowed_frame() {
  e2e_until 10 windowed_frame "$1" || e2e_fail "$1: the web is not drawn at 1:1 in the window"
}

e2e_await_title "$E2E_OUT/title.png"
e2e_key F11
wait_geometry $SW $SH 0 0 || e2e_fail "F11 did not make the window cover the screen"
check_fullscreen_frame f11-on
e2e_key F11
wait_geometry 1024 768 "$x0" "$y0" || e2e_fail "F11 again did not bring the window back"
check_windowed_frame f11-off

e2e_keydown Alt_L; e2e_key Return; e2e_keyup Alt_L
wait_geometry $SW $SH 0 0 || e2e_fail "Alt+Enter did not make the window cover the screen"
check_fullscreen_frame alt-enter-on
# Alt+Enter only toggles: its Enter starts no game, so the title is still up.
read -r tx ty <<<"$(e2e_probe text title 0 0 1)"
e2e_colour_near "$E2E_OUT/alt-enter-on.png" "$tx" "$ty" 255 240 80 3 ||
  e2e_fail "Alt+Enter also started a game: the title is gone"
e2e_keydown Alt_L; e2e_key Return; e2e_keyup Alt_L
wait_geometry 1024 768 "$x0" "$y0" || e2e_fail "Alt+Enter again did not bring the window back"

# Held for two seconds, well past the server's auto-repeat delay: one toggle, and the
# window stays fullscreen at every look while the key is down and after it comes up.
# The game has read the hold's repeats, and then the release, once it reads a key pressed
# after them (Left and Right do nothing on the title).
still_fullscreen() {
  e2e_geometry "$win"
  [ "$WW" -eq $SW ] && [ "$WX" -eq 0 ] || e2e_fail "a held F11 toggled again $1 (${WW}x$WH at $WX,$WY)"
}
e2e_keydown F11
wait_geometry $SW $SH 0 0 || e2e_fail "a held F11 did not go fullscreen"
for i in $(seq 1 8); do
  sleep 0.25  # the hold itself, looked at as it goes
  still_fullscreen "while it was down"
done
e2e_key Left
e2e_await_press 1 "Left while F11 was held"
still_fullscreen "while it was down"
e2e_keyup F11
e2e_key Right
e2e_await_press 2 "Right after F11 came up"
wait_geometry $SW $SH 0 0 || e2e_fail "the window left fullscreen when F11 came up"
e2e_key F11
wait_geometry 1024 768 "$x0" "$y0" || e2e_fail "F11 after the held press did not bring it back"

e2e_focus "$win"
e2e_quit
e2e_log "ok"
