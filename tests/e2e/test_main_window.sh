#!/usr/bin/env bash
# The main window as a new player meets it: title screen, a new game, resizing, Esc.
. "$(dirname "$0")/lib.sh"

e2e_open_main_window
e2e_log "window $win at $WX,$WY size ${WW}x$WH"
[ "$WW" -eq 1024 ] && [ "$WH" -eq 768 ] || e2e_fail "client is ${WW}x$WH, want 1024x768"
[ "$WX" -eq 768 ] && [ "$WY" -eq 416 ] || e2e_fail "window at $WX,$WY, not centred (768,416)"

# Title screen: the blue web of level 1 and a spike along the whole of every lane.
sleep 2
shot=$E2E_OUT/title.png
e2e_shot "$shot"
for lane in 0 4 8 12; do
  read -r x y <<<"$(e2e_probe spike 1 "$lane")"
  e2e_colour_near "$shot" "$x" "$y" 80 255 110 1 || e2e_fail "no spike in lane $lane at $x,$y"
done
for i in 2 6 10 14; do
  read -r x y <<<"$(e2e_probe radial 1 "$i")"
  e2e_colour_near "$shot" "$x" "$y" 70 140 255 2 || e2e_fail "radial line $i is not blue"
done

# Enter starts a game: the spikes vanish, the ship's lane is marked pale yellow and the
# ship itself is drawn once its blinking is over.
e2e_key Return
sleep 1.6
shot=$E2E_OUT/play.png
e2e_shot "$shot"
read -r x y <<<"$(e2e_probe spike 1 4)"
e2e_colour_near "$shot" "$x" "$y" 80 255 110 2 && e2e_fail "a spike is still drawn after Enter"
for side in 0 1; do
  read -r x y <<<"$(e2e_probe marked 1 8 "$side")"
  e2e_colour_near "$shot" "$x" "$y" 255 240 120 2 ||
    e2e_fail "radial line $((8 + side)) of the ship's lane is not marked"
done
read -r x y <<<"$(e2e_probe ship 1 8)"
e2e_colour_near "$shot" "$x" "$y" 255 240 60 2 || e2e_fail "no ship in lane 8"

# Resizing keeps the picture uniform with black bars: at 2048 x 768 the frame sits
# 512 pixels in, at 512 x 384 it is drawn at half size.
xdotool windowsize "$win" 2048 768
sleep 0.5
shot=$E2E_OUT/wide.png
e2e_shot "$shot"
e2e_pixel_near "$shot" $((WX + 100)) $((WY + 400)) 0 0 0 0 || e2e_fail "left bar is not black"
e2e_pixel_near "$shot" $((WX + 1900)) $((WY + 400)) 0 0 0 0 || e2e_fail "right bar is not black"
e2e_geometry "$win"
read -r x y <<<"$(e2e_probe radial 1 2)"
e2e_colour_near "$shot" "$x" "$y" 70 140 255 2 || e2e_fail "the web is not centred in the wide window"
xdotool windowsize "$win" 512 384
sleep 0.5
shot=$E2E_OUT/small.png
e2e_shot "$shot"
e2e_geometry "$win"
read -r x y <<<"$(e2e_probe radial 1 2)"
e2e_colour_near "$shot" "$x" "$y" 70 140 255 2 || e2e_fail "the web is not drawn at half size"

# Esc ends the program with status 0 within a second.
e2e_focus "$win"
e2e_key Escape
e2e_wait_exit 1 || e2e_fail "still running a second after Esc"
[ "$E2E_RC" -eq 0 ] || e2e_fail "exit status $E2E_RC after Esc"
e2e_log "ok"
