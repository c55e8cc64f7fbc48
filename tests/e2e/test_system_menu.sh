#!/usr/bin/env bash
# The window menu of kalvern.exe, with the game recorded: Alt+Space opens it and the title
# screen goes on animating behind it (the credit line pulses, the prompt blinks) without a
# game starting; the Esc that closes it is not read, so the game runs on and a new game
# starts with Enter; Alt+Space during play fires no shot; Close in the menu ends the
# program with status 0. The recording shows what the game read: no poll held Space's
# fire, none held Esc, and one started the game (the Enter).
# e2e-profiles: wine
. "$(dirname "$0")/lib.sh"

# The menu's popup: its geometry as "W H X Y" (the game's other windows are the main
# window, named, and wine's 1 x 1 helpers); nothing when none is mapped.
popup() {
  xwininfo -root -children | awk '/\("kalvern.exe" "kalvern.exe"\)/ && /has no name/ {
    split($(NF-1), g, /[x+]/); if (g[1] > 1 && g[2] > 1) { print g[1], g[2], g[3], g[4]; exit } }'
}
# Waits for the popup to be mapped ($1 = 1) or gone ($1 = 0), up to $2 seconds.
wait_popup() {
  local want=$1 end=$(($(date +%s) + $2))
  while [ "$(date +%s)" -le "$end" ]; do
    if [ -n "$(popup)" ]; then [ "$want" -eq 1 ] && return 0; else [ "$want" -eq 0 ] && return 0; fi
    sleep 0.05
  done
  return 1
}
# The lower half of the client area (the prompt and the credit line; the popup hangs
# from the top left) as a checksum.
lower_half() {
  xwd -root -silent | convert xwd:- -crop "${WW}x$((WH / 2))+$WX+$((WY + WH / 2))" +repage \
    -depth 8 rgb:- | md5sum | cut -d' ' -f1
}
# Looks at the screen until $1 different pictures of the lower half have been seen: the
# title animates. False, with the count in SEEN, when $2 seconds pass first; a title that
# stopped shows one picture, or two when a last frame fell between two looks.
animating() {
  local want=$1 end=$(($(date +%s) + $2))
  local -A sums=()
  SEEN=0
  while [ "$(date +%s)" -le "$end" ]; do
    sums[$(lower_half)]=1
    SEEN=${#sums[@]}
    [ "$SEEN" -ge "$want" ] && return 0
  done
  return 1
}
# True when screenshot $1 shows the title's K (the title screen, past its intro), or with
# $2 = lives the L of the LIVES line (a game in play). The places are the HUD's
# (read once the window is up).
shows() {
  case ${2:-title} in
    title) e2e_colour_near "$1" $TITLE_AT 255 240 80 2 ;;
    lives) e2e_colour_near "$1" $LIVES_AT 255 230 90 1 ;;
  esac
}
# Looks at the screen until it shows $1 (as shows), up to the limit.
wait_shows() {
  local end=$(($(date +%s) + limit)) shot=$E2E_OUT/wait.png
  while [ "$(date +%s)" -le "$end" ]; do
    e2e_shot "$shot"
    shows "$shot" "$1" && return 0
  done
  return 1
}
limit=60  # seconds for any state to come, however busy the machine

# A press held for many frames' polls.
hold() { e2e_keydown "$1"; sleep 0.5; e2e_keyup "$1"; }

# The game records what it reads.
rec=$E2E_OUT/menu.kvr
rm -f "$rec"
E2E_ARGS=(--record "$(e2e_file_arg "$rec")")

e2e_open_main_window
TITLE_AT=$(e2e_probe text title 0 0 1)
LIVES_AT=$(e2e_probe text lives 3 0 0 1)
wait_shows title || e2e_fail "no title screen in $limit s"
animating 3 "$limit" || e2e_fail "the title screen does not animate ($SEEN pictures in $limit s)"

# A quick chord, as a hand plays it, read as Space before the menu took the keyboard would
# start a game now and then: it is played several times.
for round in 1 2 3 4 5; do
  xdotool keydown alt key space keyup alt
  wait_popup 1 "$limit" || e2e_fail "Alt+Space $round opened no menu"
  if [ "$round" -eq 1 ]; then
    read -r pw ph px py <<<"$(popup)"
    animating 4 "$limit" || e2e_fail "frames stopped while the menu is open ($SEEN pictures in $limit s)"
    [ -n "$(popup)" ] || e2e_fail "the menu closed by itself"
  fi
  shot=$E2E_OUT/menu.png
  e2e_shot "$shot"
  if [ "$round" -eq 1 ]; then
    bright=$(convert "$shot" -crop "${pw}x$ph+$px+$py" +repage -colorspace gray -format '%[fx:int(255*mean)]' info:)
    [ "$bright" -ge 128 ] || e2e_fail "the menu at $px,$py is not drawn (mean $bright)"
    e2e_log "menu open (${pw}x$ph at $px,$py), the title animating behind it"
  fi
  shows "$shot" title && ! shows "$shot" lives || e2e_fail "a game started behind menu $round"
  # Under wine the first Esc closes the popup and leaves the menu bar selected, still in
  # the menu's loop; the second ends it. Neither may reach the game, which would close on
  # Esc.
  hold Escape
  wait_popup 0 "$limit" || e2e_fail "Esc left menu $round open"
  hold Escape
done
animating 3 "$limit" || e2e_fail "frames stopped after the menu ($SEEN pictures in $limit s)"

# The keyboard is the game's again: Enter starts a game, and the title goes.
e2e_key Return
wait_shows lives || e2e_fail "Enter after the menu started no game"

# Alt+Space during play opens the menu, and its Close (the mnemonic C) ends the program as
# the close box does.
xdotool keydown alt key space keyup alt
wait_popup 1 "$limit" || e2e_fail "Alt+Space opened no menu during play"
e2e_key c
e2e_wait_exit "$limit" || e2e_fail "still running $limit s after the menu's Close"
[ "$E2E_RC" -eq 0 ] || e2e_fail "exit status $E2E_RC after the menu's Close"

# What the game read, poll by poll.
[ -s "$rec" ] || e2e_fail "no recording was written"
keys=$(e2e_recorded_keys "$rec")
count() { echo "$keys" | awk -v bit="$1" '{ if (int($1 / bit) % 2) n++ } END { print n + 0 }'; }
polls=$(echo "$keys" | wc -l)
fire=$(count 4)
start=$(count 16)
esc=$(count 32)
e2e_log "recorded $polls polls: $fire with fire, $start with a start, $esc with Esc"
[ "$fire" -eq 0 ] || e2e_fail "Alt+Space was read as Space in $fire polls"
[ "$esc" -eq 0 ] || e2e_fail "the menu's Esc was read in $esc polls"
[ "$start" -ge 1 ] || e2e_fail "no poll read the Enter that started the game"
e2e_log "ok"
