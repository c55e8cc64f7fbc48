#!/usr/bin/env bash
# The sound as played, recorded from the stream the game hands its device (e2e_record_audio).
# The title screen is silent; a short press of Space starts a game and fires a shot, a
# burst that starts at full strength and dies out within the shot's length; Esc still
# ends the program promptly while it sounds.
# e2e-profiles: native wine
. "$(dirname "$0")/lib.sh"

REC=$E2E_OUT/audio.$(e2e_pick raw wav)
WAV=$E2E_OUT/audio.wav
rm -f "$WAV"
e2e_record_audio "$REC"

e2e_start_xvfb 1600 1200
e2e_start_game
e2e_focus "$E2E_WIN"

samples() { e2e_samples; }
# Half a second of the title screen's stream, however late a busy machine plays it.
title_heard() { [ -s "$REC" ] && [ "$(samples | wc -l)" -gt 11025 ]; }
e2e_until 10 title_heard || e2e_fail "the stream does not run on the title screen"
title_count=$(samples | wc -l)
title_loud=$(samples | awk '$1 != 0' | wc -l)
e2e_log "title screen: $title_count samples, $title_loud not zero"
[ "$title_loud" -eq 0 ] || e2e_fail "the title screen is not silent"

# Long enough for a poll to see it, shorter than the fire cooldown: one shot. A busy
# machine may stretch the press past the cooldown, and a second shot then starts afresh
# within the first one's burst; each shot is looked at from its own start below.
xdotool keydown space sleep 0.06 keyup space
# The burst recorded to its end: sound after the title's samples, then 2000 silent ones
# (what the burst's measure below takes for its end).
burst_heard() {
  samples | awk -v from="$title_count" '
    NR > from && $1 != 0 { loud = NR }
    loud && NR - loud > 2000 { found = 1; exit }
    END { exit !found }'
}
e2e_until 20 burst_heard || e2e_fail "no whole burst was recorded after Space"

# wine, finding no window manager, waits 2 s in every hide before the window goes.
e2e_quit "$(e2e_pick 3 6)"
grep -qi 'sanitizer\|segmentation' "$E2E_OUT/game.err" && e2e_fail "the game printed errors"

# The burst: where it starts, how it starts, and how long it stays above zero. A shot
# is the only sound at full strength (6720), so each such sample starts one; the length
# is that of the last shot, from its start to the end of the sound.
read -r first shots start burst peak head < <(samples | awk '
  BEGIN { first = -1 }
  first < 0 && $1 != 0 { first = NR - 1 }
  first >= 0 && NR - 1 - first < 4 { head = head (head == "" ? "" : ",") $1 }
  first >= 0 && !done {
    a = $1 < 0 ? -$1 : $1
    if (a == 6720) { shots++; start = NR - 1 }
    if ($1 != 0) { last = NR - 1; if (a > peak) peak = a }
    else if (NR - 1 - last > 2000) done = 1
  }
  END { printf "%d %d %d %d %d %s\n", first, shots, start, (first < 0 ? 0 : last - start + 1), peak, head }')
[ "$first" -ge 0 ] || e2e_fail "the shot was not heard"
ms=$((burst * 1000 / 22050))
e2e_log "burst at sample $first ($((first * 1000 / 22050)) ms), $shots shot(s), the last at sample $start sounding $burst samples ($ms ms), peak $peak, first samples $head"
[ "$first" -ge "$title_count" ] || e2e_fail "sound before Space was pressed"
[ "${head%%,*}" -eq 6720 ] || e2e_fail "the shot does not start at 6720"
[ "$head" = "6720,6708,6696,6684" ] || e2e_fail "the shot does not decay as a square at 0.9982 a sample"
[ "$peak" -eq 6720 ] || e2e_fail "more than one voice in the burst (peak $peak)"
[ "$ms" -ge 150 ] && [ "$ms" -le 185 ] || e2e_fail "the burst lasts $ms ms, not about 174"

if command -v sox >/dev/null; then
  if [ "$E2E_PROFILE" = native ]; then
    sox -t raw -r 22050 -e signed -b 16 -c 1 -L "$REC" "$WAV"
  fi
  sox "$WAV" -n stat 2>"$E2E_OUT/stat.txt" || true
  sox "$WAV" -n spectrogram -o "$E2E_OUT/spectrogram.png" 2>/dev/null || true
  e2e_log "recording: $WAV ($(grep -E 'Length|Maximum amplitude|RMS +amplitude' "$E2E_OUT/stat.txt" | tr -s ' ' | paste -sd ';'))"
fi
e2e_log "ok"
