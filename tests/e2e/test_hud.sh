#!/usr/bin/env bash
# The texts a player reads: the title and help line, then the lives and sweepcharges.
# e2e-profiles: native
. "$(dirname "$0")/lib.sh"

e2e_open_main_window
sleep 2  # past the intro
shot=$E2E_OUT/title.png
e2e_shot "$shot"
# Each row: the colour, the search radius, whether the point is lit (1) or dark (0),
# the point, and what a miss means. The point is where a glyph's strokes fall, from the
# game's own font and HUD places: "e2e_probe text NAME [COUNT] INDEX U V" is point (U, V)
# of character INDEX's 1 x 2 cell.
expect_texts() {
  local shot=$1 row colour radius lit point what x y
  shift
  for row in "$@"; do
    IFS='|' read -r colour radius lit point what <<<"$row"
    # shellcheck disable=SC2086 # the point and colour are words
    read -r x y <<<"$(e2e_probe text $point)"
    # shellcheck disable=SC2086
    if e2e_colour_near "$shot" "$x" "$y" $colour "$radius"; then
      [ "$lit" -eq 1 ] || e2e_fail "$what"
    else
      [ "$lit" -eq 0 ] || e2e_fail "$what"
    fi
  done
}

# The title's K: its left stroke, halfway down; the help line's A: its left stroke, near
# the top.
expect_texts "$shot" \
  "255 240 80|2|1|title 0 0 1|no yellow title" \
  "130 190 240|2|1|help 0 0 0.45|no help line"

e2e_key Return
sleep 0.5
shot=$E2E_OUT/play.png
e2e_shot "$shot"
# "LIVES 3": the L's stroke, and the 3 has its lower right stroke but no lower left one.
# "ZAPPER 2": the Z's top stroke; the 2 has its lower left stroke but no lower right one.
expect_texts "$shot" \
  "255 230 90|1|1|lives 3 0 0 1|no LIVES line" \
  "255 230 90|1|1|lives 3 6 1 1.5|lives digit is not 3" \
  "255 230 90|0|0|lives 3 6 0 1.5|lives digit is not 3" \
  "255 110 110|1|1|zapper 2 0 0.45 0|no ZAPPER line" \
  "255 110 110|1|1|zapper 2 7 0 1.5|zapper digit is not 2" \
  "255 110 110|0|0|zapper 2 7 1 1.5|zapper digit is not 2"
e2e_quit
e2e_log "ok"
