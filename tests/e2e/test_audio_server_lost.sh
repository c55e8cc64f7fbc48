#!/usr/bin/env bash
# The sound server dies under the running game (killed, as a crash would end it): the
# game goes on in silence, saying nothing, still drawing and still taking keys, and Esc
# ends it with status 0.
# e2e-profiles: native wine
. "$(dirname "$0")/lib.sh"

e2e_start_pulse
e2e_start_xvfb 1600 1200
e2e_start_game
e2e_focus "$E2E_WIN"
for i in $(seq 1 200); do [ -n "$(e2e_pulse_streams)" ] && break; sleep 0.05; done
[ -n "$(e2e_pulse_streams)" ] || e2e_fail "the program plays no stream on the server"
e2e_key Return  # a game under way, with its sounds
e2e_key space
e2e_kill_pulse
e2e_log "the server is gone"

# Frames still come: the screen changes (the enemies climb, the shots fly).
e2e_shot "$E2E_OUT/after-0.png"
changed=""
for i in $(seq 1 50); do
  kill -0 "$E2E_GAME_PID" 2>/dev/null || { cat "$E2E_OUT/game.err" >&2; e2e_fail "the game ended with the server"; }
  e2e_shot "$E2E_OUT/after-1.png"
  if [ "$(compare -metric AE "$E2E_OUT/after-0.png" "$E2E_OUT/after-1.png" null: 2>&1 || true)" != 0 ]; then
    changed=1
    break
  fi
  sleep 0.1
done
[ -n "$changed" ] || e2e_fail "the picture stands still after the server died"
e2e_key space Left space

e2e_quit "$(e2e_pick 3 6)"
e2e_log "Esc ended it with status 0; stderr: $(head -c 300 "$E2E_OUT/game.err" | paste -sd '|')"
[ -s "$E2E_OUT/game.err" ] && e2e_fail "the game said something about the lost server"
e2e_log "ok"
