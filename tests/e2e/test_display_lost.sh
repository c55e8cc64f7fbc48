#!/usr/bin/env bash
# A display that goes away under the running game ends it with status 1 and one line on
# stderr: the window destroyed by another program (its requests then fail), the game's
# connection killed by another client, and the X server itself ended. Each during play,
# with frames and sound running (SDL's disk driver, whose notice that it is in use is
# no line of the game's and is left out of the count).
# e2e-profiles: native
. "$(dirname "$0")/lib.sh"

lose_window() { xdotool windowclose "$E2E_WIN"; }
kill_client() { xdotool windowkill "$E2E_WIN"; }
end_server() { kill "$E2E_XVFB_PID"; wait "$E2E_XVFB_PID" 2>/dev/null || true; E2E_XVFB_PID=""; }

for how in lose_window kill_client end_server; do
  e2e_start_xvfb 1600 1200
  e2e_record "$E2E_OUT/$how.kvr"
  e2e_start_game SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
  e2e_focus "$E2E_WIN"
  e2e_key Return
  e2e_await_press 16 "Return: a game begins"
  kill -0 "$E2E_GAME_PID" || e2e_fail "$how: the game ended before the display went"
  "$how"
  e2e_wait_exit 10 || e2e_fail "$how: still running 10 s after the display went"
  grep -v '^CRITICAL: \( *You are using the SDL disk\| *Writing to file\)' "$E2E_OUT/game.err" >"$E2E_OUT/said" || true
  lines=$(wc -l <"$E2E_OUT/said")
  e2e_log "$how: status $E2E_RC: $(head -c 300 "$E2E_OUT/said")"
  [ "$E2E_RC" -eq 1 ] || e2e_fail "$how: exit status $E2E_RC, want 1"
  [ "$lines" -eq 1 ] && grep -q '^kalvern: ' "$E2E_OUT/said" ||
    e2e_fail "$how: want one line of the game's own on stderr, got $lines"
  [ -z "$E2E_XVFB_PID" ] || { kill "$E2E_XVFB_PID"; wait "$E2E_XVFB_PID" 2>/dev/null || true; E2E_XVFB_PID=""; }
done
e2e_log "ok"
