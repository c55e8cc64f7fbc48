#!/usr/bin/env bash
# No sound server where the program looks for one, and a server that dies under the
# running game (killed, as a crash would end it): either way the game plays in silence,
# saying nothing, still drawing and still taking keys, and Esc ends it with status 0.
# e2e-profiles: native wine
. "$(dirname "$0")/lib.sh"

# The game still runs, and its picture is no longer the one in $1-0.png.
changed() {
  kill -0 "$E2E_GAME_PID" 2>/dev/null || { cat "$E2E_OUT/game.err" >&2; e2e_fail "$1: the game ended"; }
  e2e_shot "$E2E_OUT/$1-1.png"
  [ "$(compare -metric AE "$E2E_OUT/$1-0.png" "$E2E_OUT/$1-1.png" null: 2>&1 || true)" != 0 ]
}

e2e_start_xvfb 1600 1200
for how in missing dying; do
  E2E_ENV=()
  if [ "$how" = missing ]; then
    E2E_ENV+=(PULSE_SERVER="unix:$E2E_OUT/no-sound-server")
    [ "$E2E_PROFILE" = native ] && E2E_ENV+=(SDL_AUDIODRIVER=pulseaudio)
    e2e_start_game
    e2e_focus "$E2E_WIN"
    e2e_key Return  # a game under way
  else
    e2e_start_pulse
    e2e_start_game
    e2e_focus "$E2E_WIN"
    e2e_until 10 e2e_pulse_playing || e2e_fail "the program plays no stream on the server"
    e2e_key Return  # a game under way, with its sounds
    e2e_key space
    e2e_kill_pulse
  fi
  e2e_log "$how: the server is not there"

  # Frames still come: the screen changes (the enemies climb, the shots fly).
  e2e_shot "$E2E_OUT/$how-0.png"
  e2e_until 10 changed "$how" || e2e_fail "$how: the picture stands still"
  e2e_key space Left space

  e2e_quit "$(e2e_pick 3 6)"
  # wine, finding no server, tries ALSA, whose library says on stderr that there is no
  # sound card: its words, not the game's.
  grep -v '^ALSA lib ' "$E2E_OUT/game.err" >"$E2E_OUT/said" || true
  [ -s "$E2E_OUT/said" ] && e2e_fail "$how: the game said something: $(head -c 300 "$E2E_OUT/said")"
done
e2e_log "ok"
