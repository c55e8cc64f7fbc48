#!/usr/bin/env bash
# kalvern.exe's sound under wine: winmm plays into ALSA's file plugin. The title screen
# is silent; one short press of Space starts a game and fires one shot, a burst that
# starts 6720, 6708, 6696.
. "$(dirname "$0")/lib.sh"

WAV=$E2E_OUT/audio.wav
rm -f "$WAV"
win32_record_audio "$WAV"
e2e_start_xvfb 1600 1200
e2e_start_game
e2e_focus "$E2E_WIN"
sleep 1.5

# Samples (signed 16-bit, one per line) after the 44-byte header of the WAV file.
samples() { od -An -v -td2 -w2 -j44 "$WAV" | tr -d ' '; }

[ -s "$WAV" ] || e2e_fail "nothing was recorded"
title_count=$(samples | wc -l)
title_loud=$(samples | awk '$1 != 0' | wc -l)
e2e_log "title screen: $title_count samples, $title_loud not zero"
[ "$title_count" -gt 11025 ] || e2e_fail "the stream does not run on the title screen"
[ "$title_loud" -eq 0 ] || e2e_fail "the title screen is not silent"

e2e_keydown space
sleep 0.06
e2e_keyup space
sleep 1

e2e_key Escape
e2e_wait_exit 6 || e2e_fail "still running 6 s after Esc"
[ "$E2E_RC" -eq 0 ] || e2e_fail "exit status $E2E_RC"

read -r first peak head < <(samples | awk '
  BEGIN { first = -1 }
  first < 0 && $1 != 0 { first = NR - 1 }
  first >= 0 && NR - 1 - first < 4 { head = head (head == "" ? "" : ",") $1 }
  first >= 0 && NR - 1 - first < 4000 { a = $1 < 0 ? -$1 : $1; if (a > peak) peak = a }
  END { printf "%d %d %s\n", first, peak, head }')
[ "$first" -ge 0 ] || e2e_fail "the shot was not heard"
e2e_log "burst at sample $first, peak $peak, first samples $head"
[ "$first" -ge "$title_count" ] || e2e_fail "sound before Space was pressed"
[ "${head%,*}" = "6720,6708,6696" ] || e2e_fail "the shot does not start 6720, 6708, 6696"
[ "$peak" -eq 6720 ] || e2e_fail "more than one voice in the burst (peak $peak)"
e2e_log "ok"
