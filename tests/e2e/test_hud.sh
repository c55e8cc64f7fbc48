#!/usr/bin/env bash
# The texts a player reads: the title and help line, then the lives and sweepcharges.
# e2e-profiles: native
. "$(dirname "$0")/lib.sh"

e2e_open_main_window
# Each row: the colour, the search radius, whether the point is lit (1) or dark (0),
# the point, and what a miss means. The point is where a glyph's strokes fall, from the
# game's own font and HUD places: "e2e_probe text NAME [COUNT] INDEX U V" is point (U, V)
# of character INDEX's 1 x 2 cell.
# texts_shown SHOT ROW...: a screenshot into SHOT shows every row; else MISS says the
# first that it does not.
texts_shown() {
  local shot=$1 row colour radius lit point what x y
  shift
  e2e_shot "$shot"
  for row in "$@"; do
    IFS='|' read -r colour radius lit point what <<<"$row"
    # shellcheck disable=SC2086 # the point and colour are words
    read -r x y <<<"$(e2e_probe text $point)"
    # shellcheck disable=SC2086
    if e2e_colour_near "$shot" "$x" "$y" $colour "$radius"; then
      [ "$lit" -eq 1 ] || { MISS=$what; return 1; }
    else
      [ "$lit" -eq 0 ] || { MISS=$what; return 1; }
    fi
  done
}
# The texts are up once the intro is over, and stay: a look that keeps missing them for
# 10 s is a fault, not a slow frame.
expect_texts() { e2e_until 10 texts_shown "$@" || e2e_fail "$MISS"; }

# The title's K: its left stroke, halfway down; the help line's A: its left stroke, near
# the top.
expect_texts "$E2E_OUT/title.png" \
  "255 240 80|2|1|title 0 0 1|no yellow title" \
  "130 190 240|2|1|help 0 0 0.45|no help line"

e2e_key Return
# "LIVES 3": the L's stroke, and the 3 has its lower right stroke but no lower left one.
# "ZAPPER 2": the Z's top stroke; the 2 has its lower left stroke but no lower right one.
expect_texts "$E2E_OUT/play.png" \
  "255 230 90|1|1|lives 3 0 0 1|no LIVES line" \
  "255 230 90|1|1|lives 3 6 1 1.5|lives digit is not 3" \
  "255 230 90|0|0|lives 3 6 0 1.5|lives digit is not 3" \
  "255 110 110|1|1|zapper 2 0 0.45 0|no ZAPPER line" \
  "255 110 110|1|1|zapper 2 7 0 1.5|zapper digit is not 2" \
  "255 110 110|0|0|zapper 2 7 1 1.5|zapper digit is not 2"
e2e_quit
e2e_log "ok"
