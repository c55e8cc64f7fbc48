#!/usr/bin/env bash
# The window menu of kalvern.exe: Alt+Space opens it and the title screen goes on
# animating behind it (the credit line pulses, the prompt blinks); the Esc that closes it
# is not read as held afterwards, so the game runs on and a new game starts with Enter;
# Close in the menu ends the program with status 0.
# e2e-profiles: wine
. "$(dirname "$0")/lib.sh"

# The menu's popup: its geometry as "W H X Y" (the game's other windows are the main
# window, named, and wine's 1 x 1 helpers); nothing when none is mapped.
popup() {
  xwininfo -root -children | awk '/\("kalvern.exe" "kalvern.exe"\)/ && /has no name/ {
    split($(NF-1), g, /[x+]/); if (g[1] > 1 && g[2] > 1) { print g[1], g[2], g[3], g[4]; exit } }'
}
# How many of $1 screenshots, taken one after another, differ in the lower half of the
# client area (the prompt and the credit line; the popup hangs from the top left). With
# frames stopped that is 1, or 2 when a last frame fell between two shots; near the top
# and bottom of the credit line's pulse two shots may also match while frames go on.
changing() {
  local i n=$1 sums=()
  for i in $(seq 1 "$n"); do
    sums+=("$(xwd -root -silent | convert xwd:- -crop "${WW}x$((WH / 2))+$WX+$((WY + WH / 2))" +repage \
      -depth 8 rgb:- | md5sum)")
  done
  printf '%s\n' "${sums[@]}" | sort -u | wc -l
}

e2e_open_main_window
sleep 2  # past the intro
title_at() { read -r x y <<<"$(e2e_probe text title 0 0 1)"; }
frames=$(changing 6)
e2e_log "before the menu: $frames of 6 screenshots differ"
[ "$frames" -ge 3 ] || e2e_fail "the title screen does not animate ($frames of 6 differ)"

xdotool keydown alt key space keyup alt
for _ in $(seq 1 40); do [ -n "$(popup)" ] && break; sleep 0.05; done
read -r pw ph px py <<<"$(popup)"
[ -n "${pw:-}" ] || e2e_fail "Alt+Space opened no menu"
t0=$(date +%s.%N)
frames=$(changing 12)
t1=$(date +%s.%N)
[ -n "$(popup)" ] || e2e_fail "the menu closed by itself"
shot=$E2E_OUT/menu.png
e2e_shot "$shot"
bright=$(convert "$shot" -crop "${pw}x$ph+$px+$py" +repage -colorspace gray -format '%[fx:int(255*mean)]' info:)
[ "$bright" -ge 128 ] || e2e_fail "the menu at $px,$py is not drawn (mean $bright)"
e2e_log "menu open (${pw}x$ph at $px,$py): $frames of 12 screenshots differ in $(echo "$t1 - $t0" | bc) s"
[ "$frames" -ge 4 ] || e2e_fail "frames stopped while the menu is open ($frames of 12 differ)"

# Each Esc is held for half a second, many frames' polls. Under wine the first closes the
# popup and leaves the menu bar selected, still in the menu's loop; the second ends it.
# Neither may reach the game, which would close on Esc.
for esc in first second; do
  e2e_keydown Escape
  sleep 0.5
  e2e_keyup Escape
  # A closing window takes wine 2 s to go without a window manager.
  ! e2e_wait_exit 3 || e2e_fail "the game ended after the $esc Esc (status $E2E_RC)"
done
[ -z "$(popup)" ] || e2e_fail "Esc left the menu open"
frames=$(changing 6)
e2e_log "after the menu: $frames of 6 screenshots differ"
[ "$frames" -ge 3 ] || e2e_fail "frames stopped after the menu ($frames of 6 differ)"

# The keyboard is the game's again: Enter starts a game, and the title goes.
e2e_key Return
sleep 1
shot=$E2E_OUT/play.png
e2e_shot "$shot"
title_at
e2e_colour_near "$shot" "$x" "$y" 255 240 80 2 && e2e_fail "Enter after the menu started no game"

# The menu's Close (its mnemonic C) ends the program as the close box does.
xdotool keydown alt key space keyup alt
for _ in $(seq 1 40); do [ -n "$(popup)" ] && break; sleep 0.05; done
[ -n "$(popup)" ] || e2e_fail "Alt+Space opened no menu during play"
e2e_key c
e2e_wait_exit 6 || e2e_fail "still running 6 s after the menu's Close"
[ "$E2E_RC" -eq 0 ] || e2e_fail "exit status $E2E_RC after the menu's Close"
e2e_log "ok"
