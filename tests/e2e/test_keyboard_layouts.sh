#!/usr/bin/env bash
# The letter keys under several keyboard layouts, pressed as physical keys. On a Latin
# layout the letters follow their labels (on a French keyboard the key labelled A steps
# left and the one labelled W fires, while the key at the US A place does nothing); on a
# layout without Latin letters (Russian, Greek, Hebrew, and Russian first of "ru,us")
# the keys at the letters' US places play. A and D step the ship, W fires, Z and Y each
# set off a sweepcharge.
# e2e-profiles: native wine
. "$(dirname "$0")/lib.sh"

e2e_start_xvfb 1600 1200

# X key codes of the US places of the game's letters.
declare -A PLACE=([a]=38 [d]=40 [w]=25 [z]=52 [y]=29)

# The key to press for a letter: by its label (the key that types it), or by its place.
key_for() { if [ "$MODE" = label ]; then echo "$1"; else echo "${PLACE[$1]}"; fi; }
# A short press, timed by xdotool itself: shorter than the ship's step repeat.
press() { xdotool keydown "$1" sleep 0.03 keyup "$1"; }
tap() { press "$(key_for "$1")"; }

# True when both marked lines of lane $1 are drawn in the screenshot $2.
lane_marked() {
  local side x y
  for side in 0 1; do
    read -r x y <<<"$(e2e_probe marked 1 "$1" "$side")"
    e2e_colour_near "$2" "$x" "$y" 255 240 120 2 || return 1
  done
}

# Pixels of the shots' bright core colour in the client area of screenshot $1.
shot_pixels() {
  convert "$1" -crop "${WW}x${WH}+$WX+$WY" +repage -fuzz 3% -fill black +opaque "rgb(255,255,140)" \
    -fill white -opaque "rgb(255,255,140)" -colorspace gray -format "%[fx:round(mean*w*h)]" info:
}

# True while the sweepcharge's flash lights the background: a point of the frame far from
# every line is not black.
flashing() {
  local r g b
  read -r r g b <<<"$(e2e_pixel "$1" $((WX + 40)) $((WY + 420)))"
  [ "$b" -ge 30 ]
}

# One try of a layout: false, with the reason in WHY, when a key did not act. Enemies
# may destroy the ship meanwhile, and a ship that is gone neither moves nor fires, so the
# keys go in the order that keeps the tube clearest (fire, then the sweepcharges, which
# clear it, then the steps) and a failed try is made again.
check_layout() {
  local layout=$1 shot letter i lit
  e2e_start_game SDL_AUDIODRIVER=dummy
  e2e_focus "$E2E_WIN"
  e2e_geometry "$E2E_WIN"
  e2e_key Return
  sleep 0.3
  shot=$E2E_OUT/$layout-start.png
  e2e_shot "$shot"
  lane_marked 8 "$shot" || { WHY="the game did not start in lane 8"; return 1; }
  [ "$(shot_pixels "$shot")" -eq 0 ] || { WHY="shots before W was pressed"; return 1; }

  e2e_keydown "$(key_for w)"
  sleep 0.3
  shot=$E2E_OUT/$layout-w.png
  e2e_shot "$shot"
  e2e_keyup "$(key_for w)"
  [ "$(shot_pixels "$shot")" -gt 0 ] || { WHY="W did not fire"; return 1; }

  for letter in z y; do
    # Looked for a few times while the key is held: on a busy machine the first look may
    # come before the frame that polls the key.
    e2e_keydown "$(key_for $letter)"
    shot=$E2E_OUT/$layout-$letter.png
    lit=0
    for i in 1 2 3 4; do
      sleep 0.03
      e2e_shot "$shot"
      if flashing "$shot"; then lit=1; break; fi
    done
    e2e_keyup "$(key_for $letter)"
    [ "$lit" -eq 1 ] || { WHY="${letter^^} set off no sweepcharge"; return 1; }
    sleep 0.4  # the flash fades
  done

  if [ "$layout" = fr ]; then
    # The key at the US place of A types Q here, and does not step.
    press "${PLACE[a]}"
    sleep 0.2
    e2e_shot "$shot"
    lane_marked 8 "$shot" || { WHY="the key at the US place of A moved the ship"; return 1; }
  fi
  tap a
  sleep 0.2
  shot=$E2E_OUT/$layout-a.png
  e2e_shot "$shot"
  lane_marked 7 "$shot" || { WHY="A did not step left"; return 1; }
  tap d
  sleep 0.2
  shot=$E2E_OUT/$layout-d.png
  e2e_shot "$shot"
  lane_marked 8 "$shot" || { WHY="D did not step right"; return 1; }
  return 0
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
  for attempt in 1 2 3; do
    if check_layout "$layout"; then ok=1; else ok=0; fi
    e2e_key Escape
    e2e_wait_exit 5 || e2e_fail "$layout: still running after Esc"
    [ "$ok" -eq 1 ] && break
    e2e_log "$layout: try $attempt: $WHY"
    [ "$attempt" -eq 3 ] && e2e_fail "$layout: $WHY"
  done
  e2e_log "$layout: A, D, W, Z and Y play (keys by $MODE)"
done
e2e_log "ok"
