#!/usr/bin/env bash
# The texts a player reads: the title and help line, then the lives and sweepcharges.
# e2e-profiles: native
. "$(dirname "$0")/lib.sh"

e2e_open_main_window
sleep 2  # past the intro
shot=$E2E_OUT/title.png
e2e_shot "$shot"
# Where a glyph's strokes fall, from the game's own font and HUD places: "e2e_probe text
# NAME [COUNT] INDEX U V" is point (U, V) of character INDEX's 1 x 2 cell.
at() { read -r x y <<<"$(e2e_probe text "$@")"; }
# The title's K: its left stroke, halfway down.
at title 0 0 1
e2e_colour_near "$shot" "$x" "$y" 255 240 80 2 || e2e_fail "no yellow title"
# The help line's A: its left stroke, near the top.
at help 0 0 0.45
e2e_colour_near "$shot" "$x" "$y" 130 190 240 2 || e2e_fail "no help line"

e2e_key Return
sleep 0.5
shot=$E2E_OUT/play.png
e2e_shot "$shot"
# "LIVES 3": the L's stroke, and the 3 has its lower right stroke but no lower left one.
at lives 3 0 0 1
e2e_colour_near "$shot" "$x" "$y" 255 230 90 1 || e2e_fail "no LIVES line"
at lives 3 6 1 1.5
e2e_colour_near "$shot" "$x" "$y" 255 230 90 1 || e2e_fail "lives digit is not 3"
at lives 3 6 0 1.5
e2e_colour_near "$shot" "$x" "$y" 255 230 90 0 && e2e_fail "lives digit is not 3"
# "ZAPPER 2": the Z's top stroke; the 2 has its lower left stroke but no lower right one.
at zapper 2 0 0.45 0
e2e_colour_near "$shot" "$x" "$y" 255 110 110 1 || e2e_fail "no ZAPPER line"
at zapper 2 7 0 1.5
e2e_colour_near "$shot" "$x" "$y" 255 110 110 1 || e2e_fail "zapper digit is not 2"
at zapper 2 7 1 1.5
e2e_colour_near "$shot" "$x" "$y" 255 110 110 0 && e2e_fail "zapper digit is not 2"
e2e_key Escape
e2e_wait_exit 2 || e2e_fail "still running after Esc"
[ "$E2E_RC" -eq 0 ] || e2e_fail "exit status $E2E_RC"
e2e_log "ok"
