#!/usr/bin/env bash
# The letter keys under several keyboard layouts, pressed as physical keys, with the game
# recorded: the recording shows which keys each poll read. On a Latin layout the letters
# follow their labels (on a French keyboard the key labelled A steps left and the one
# labelled W fires, while the key at the US A place does nothing); on a
# layout without Latin letters (Russian, Greek, Hebrew, and Russian first of "ru,us")
# the keys at the letters' US places play. A and D step, W fires, Z and Y each set off a
# sweepcharge; the ship is seen to step.
# e2e-profiles: native wine
. "$(dirname "$0")/lib.sh"

e2e_start_xvfb 1600 1200

# X key codes of the US places of the game's letters.
declare -A PLACE=([a]=38 [d]=40 [w]=25 [z]=52 [y]=29)

# The key to press for a letter: by its label (the key that types it), or by its place.
key_for() { if [ "$MODE" = label ]; then echo "$1"; else echo "${PLACE[$1]}"; fi; }
# A short press, timed by xdotool itself: shorter than the ship's step repeat. A tap that
# falls between two polls is still read by one.
press() { xdotool keydown "$1" sleep 0.03 keyup "$1"; }
limit=60  # seconds for any state to come, however busy the machine

# True when both marked lines of lane $1 are drawn in a screenshot taken now.
lane_marked() {
  local side x y shot=$E2E_OUT/$layout-look.png
  e2e_shot "$shot"
  for side in 0 1; do
    read -r x y <<<"$(e2e_probe marked 1 "$1" "$side")"
    e2e_colour_near "$shot" "$x" "$y" 255 240 120 2 || return 1
  done
}

# One layout, recorded, each press waited for in the recording before the next. Two
# presses in a row are never the same keys (the sweepcharge letters are kept apart by W),
# so that each stays one where no poll came between them.
play_layout() {
  local layout=$1 want presses
  e2e_record "$E2E_OUT/$layout.kvr"
  e2e_start_game SDL_AUDIODRIVER=dummy
  e2e_focus "$E2E_WIN"
  e2e_geometry "$E2E_WIN"
  press Return
  e2e_await_press 16 "$layout: Enter"
  e2e_until "$limit" lane_marked 8 || e2e_fail "$layout: the game did not start in lane 8"
  # The steps first, while the tube is still empty: the ship seen to step once, by A.
  press "$(key_for a)"
  e2e_until "$limit" lane_marked 7 || e2e_fail "$layout: A did not step the ship left"
  e2e_await_press 1 "$layout: A"
  press "$(key_for d)"
  e2e_await_press 2 "$layout: D"
  press "$(key_for z)"
  e2e_await_press 8 "$layout: Z"
  press "$(key_for w)"
  e2e_await_press 4 "$layout: W"
  press "$(key_for y)"
  e2e_await_press 8 "$layout: Y"
  want="16 1 2 8 4 8"
  if [ "$layout" = fr ]; then
    # The key at the US place of A types Q here: held while W is read, that poll holds
    # fire alone.
    e2e_keydown "${PLACE[a]}"
    press "$(key_for w)"
    e2e_await_press 4 "$layout: W"
    e2e_keyup "${PLACE[a]}"
    want+=" 4"
  fi
  e2e_key Escape
  e2e_wait_exit "$limit" || e2e_fail "$layout: still running after Esc"
  want+=" 32"
  presses=$(e2e_recorded_presses)
  [ "$presses" = "$want" ] ||
    e2e_fail "$layout: the polls read '$presses' for Enter A D Z W Y ... Esc, want '$want'"
}

for spec in us:label fr:label de:label ru:place gr:place il:place ru,us:place; do
  MODE=${spec##*:}
  layout=${spec%:*}
  # wine matches an X layout of Cyrillic, Greek or Hebrew letters alone to none of its
  # own, and then gives the keys at the letters' US places virtual-key codes and scan
  # codes of its invention (the US place of A: 0xE6 and 0x6C under ru), so no Windows
  # program can find those keys; Windows itself keeps them at 'A' and 0x1E.
  if [ "$E2E_PROFILE" = wine ] && [ "$MODE" = place ] && [ "$layout" != ru,us ]; then
    e2e_log "$layout: not under wine (wine gives the letter places codes of its own)"
    continue
  fi
  setxkbmap -layout "$layout" || e2e_fail "setxkbmap $layout"
  play_layout "$layout"
  e2e_log "$layout: A, D, W, Z and Y play (keys by $MODE)"
done
e2e_log "ok"
