#!/usr/bin/env bash
# Started with standard input, output or error closed, the game holds that descriptor on
# /dev/null, so nothing it opens later (the X connection, a file) lands there and no
# library's message is written into it. With standard error closed and a fontconfig that
# complains at start, the window still comes up and Esc still ends the program.
# e2e-profiles: native
. "$(dirname "$0")/lib.sh"

e2e_start_xvfb 1600 1200

# The launch of lib.sh, with one descriptor closed in the child; the game's other
# streams still go to files, so whatever it might print is seen.
CLOSED=""
e2e_launch() {
  local out=$E2E_OUT/game.out err=$E2E_OUT/game.err
  case $CLOSED in
    0) env "$@" "$E2E_EXE" <&- >"$out" 2>"$err" & ;;
    1) env "$@" "$E2E_EXE" >&- 2>"$err" & ;;
    2) env "$@" "$E2E_EXE" >"$out" 2>&- & ;;
  esac
  E2E_GAME_PID=$!
}

focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$E2E_WIN" ]; }

broken_fonts=$E2E_OUT/no-such-fonts.conf
for CLOSED in 0 1 2; do
  e2e_start_game FONTCONFIG_FILE="$broken_fonts" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
  target=$(readlink "/proc/$E2E_GAME_PID/fd/$CLOSED" || echo "closed")
  e2e_log "descriptor $CLOSED closed at start: now $target"
  [ "$target" = /dev/null ] || e2e_fail "descriptor $CLOSED is $target, not /dev/null"
  # One Esc, pressed once the window has the keyboard: a key that comes before the focus
  # is not the game's.
  e2e_focus "$E2E_WIN"
  e2e_until 60 focused || e2e_fail "the window never got the focus (descriptor $CLOSED closed)"
  e2e_key Escape
  e2e_wait_exit 60 || e2e_fail "still running after Esc (descriptor $CLOSED closed)"
  [ "$E2E_RC" -eq 0 ] || e2e_fail "exit status $E2E_RC (descriptor $CLOSED closed)"
done
e2e_log "ok"
