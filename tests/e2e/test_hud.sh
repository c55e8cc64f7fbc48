#!/usr/bin/env bash
# The texts a player reads: the title and help line, then the lives and sweepcharges.
. "$(dirname "$0")/lib.sh"

e2e_open_main_window
sleep 2  # past the intro
shot=$E2E_OUT/title.png
e2e_shot "$shot"
# "KALVERN", size 28, centred at y 245: the K's left stroke stands at x 376.2.
e2e_colour_near "$shot" $((WX + 376)) $((WY + 273)) 255 240 80 2 || e2e_fail "no yellow title"
# The help line, size 11 at y 650, centred: its A's left stroke at x 251.3.
e2e_colour_near "$shot" $((WX + 251)) $((WY + 655)) 130 190 240 2 || e2e_fail "no help line"

e2e_key Return
sleep 0.5
shot=$E2E_OUT/play.png
e2e_shot "$shot"
# "LIVES 3" at (36, 62), size 11: the L's stroke, and the 3 has its lower right stroke
# (x 142.7) but no lower left one (x 131.7).
e2e_colour_near "$shot" $((WX + 36)) $((WY + 73)) 255 230 90 1 || e2e_fail "no LIVES line"
e2e_colour_near "$shot" $((WX + 143)) $((WY + 79)) 255 230 90 1 || e2e_fail "lives digit is not 3"
e2e_colour_near "$shot" $((WX + 132)) $((WY + 79)) 255 230 90 0 && e2e_fail "lives digit is not 3"
# "ZAPPER 2" at (869, 52): the Z's top stroke; the 2 has its lower left stroke
# (x 980.65) but no lower right one (x 991.65).
e2e_colour_near "$shot" $((WX + 874)) $((WY + 52)) 255 110 110 1 || e2e_fail "no ZAPPER line"
e2e_colour_near "$shot" $((WX + 981)) $((WY + 68)) 255 110 110 1 || e2e_fail "zapper digit is not 2"
e2e_colour_near "$shot" $((WX + 992)) $((WY + 68)) 255 110 110 0 && e2e_fail "zapper digit is not 2"
e2e_key Escape
e2e_wait_exit 2 || e2e_fail "still running after Esc"
[ "$E2E_RC" -eq 0 ] || e2e_fail "exit status $E2E_RC"
e2e_log "ok"
