#!/usr/bin/env bash
# The sound as a player hears it: the program plays through a PulseAudio server of the
# test's own (e2e_start_pulse), and the test records what the server plays, its null
# sink's monitor. The splash and the title screen are silent while the stream runs; a
# short press of Space fires a shot, heard on the server and over within the shot's
# length; Esc ends the program promptly while it sounds, and its stream with it. The time
# from the key to the first sound is logged. Where the program kept its stream fed the
# shot is heard sample for sample as the game made it (test_audio.sh checks the stream
# itself, as the program hands it over, on a busy machine too).
# e2e-profiles: native wine
. "$(dirname "$0")/lib.sh"

REC=$E2E_OUT/audio.raw
WAV=$E2E_OUT/audio.wav
rm -f "$WAV"
e2e_start_pulse
e2e_record_monitor "$REC"

e2e_start_xvfb 1600 1200
e2e_start_game
e2e_focus "$E2E_WIN"

# The title screen with its stream running: half a second of it played after the stream
# was seen, so the title is heard, not only the splash.
e2e_until 10 e2e_pulse_playing || e2e_fail "the program plays no stream on the server"
pactl list sink-inputs >"$E2E_OUT/stream.txt"
grep -q 'Corked: no' "$E2E_OUT/stream.txt" || e2e_fail "the stream is paused on the title screen"
e2e_log "the stream on the server: $(grep -E 'Sample Spec|Buffer Latency|Sink Latency' "$E2E_OUT/stream.txt" | tr -s ' \t' ' ' | paste -sd ';')"
# The server has played up to sample $1.
played() { [ "$(e2e_recorded)" -ge "$1" ]; }
e2e_until 20 played $(($(e2e_recorded) + 11025)) || e2e_fail "the server stopped playing"

samples() { e2e_samples; }

# Long enough for a poll to see it, shorter than the fire cooldown: one shot. A busy
# machine may stretch the press past the cooldown, and a second shot then starts afresh
# within the first one's burst; each shot is looked at from its own start below. What
# the server had played when the key went down dates the key in the recording.
key_at=$(e2e_recorded)
underruns_before=$(e2e_pulse_underruns)
xdotool keydown space sleep 0.06 keyup space
# The shot heard, and half a second more.
loud() { samples | awk -v from="$key_at" 'NR > from && $1 != 0 && !f { print NR - 1; f = 1 }'; }
heard() { first=$(loud); [ -n "$first" ]; }
e2e_until 10 heard || e2e_fail "the shot was not heard"
e2e_until 20 played $((first + 11025)) || e2e_fail "the server stopped playing"
# The times the stream ran dry while the shot sounded (the server logs each).
underruns=$(($(e2e_pulse_underruns) - underruns_before))

# wine, finding no window manager, waits 2 s in every hide before the window goes.
e2e_quit "$(e2e_pick 3 6)"
[ -z "$(e2e_pulse_streams)" ] || e2e_fail "the program's stream outlives it"
grep -qi 'sanitizer\|segmentation' "$E2E_OUT/game.err" && e2e_fail "the game printed errors"

title_loud=$(samples | awk -v to="$key_at" 'NR <= to && $1 != 0' | wc -l)
e2e_log "before the key, the splash and the title screen: $key_at samples, $title_loud not zero"
[ "$title_loud" -eq 0 ] || e2e_fail "the splash or the title screen is not silent"

# The sound after the key: where it starts, its loudest sample (nothing is louder than a
# shot, 6720), and how long after its start it is over; the last shot is looked at from
# its own start, its one sample at full strength.
read -r first shots start burst peak span head < <(samples | awk -v from="$key_at" '
  BEGIN { first = -1 }
  NR <= from { next }
  first < 0 && $1 != 0 { first = NR - 1 }
  first >= 0 && $1 != 0 && n_head < 4 { head = head (head == "" ? "" : ",") $1; n_head++ }
  first >= 0 && !done {
    a = $1 < 0 ? -$1 : $1
    if (a == 6720) { shots++; start = NR - 1; burst = 0 }
    if ($1 != 0) { last = NR - 1; burst++; if (a > peak) peak = a }
    else if (NR - 1 - last > 2000) done = 1
  }
  END { printf "%d %d %d %d %d %d %s\n", first, shots, start, burst, peak, last - first + 1, head }')
e2e_log "sound at sample $first, peak $peak, over $((span * 1000 / 22050)) ms after its start; $shots sample(s) at full strength, the last at sample $start followed by $burst not zero ($((burst * 1000 / 22050)) ms); first samples $head"
e2e_log "key to first sound through the server: $(((first - key_at) * 1000 / 22050)) ms (the game's own queue holds 93 ms); the stream ran dry $underruns time(s)"
[ "$peak" -le 6720 ] || e2e_fail "louder than a shot (peak $peak)"
# A press that a busy machine stretched may fire a few shots, 0.11 s apart.
[ "$span" -le 22050 ] || e2e_fail "the sound goes on $((span * 1000 / 22050)) ms after the shot, a shot's lasts 174"
if [ "$underruns" -eq 0 ]; then
  [ "$head" = "6720,6708,6696,6684" ] || e2e_fail "the shot does not start at 6720 and decay as a square at 0.9982 a sample"
  ms=$((burst * 1000 / 22050))
  [ "$ms" -ge 150 ] && [ "$ms" -le 185 ] || e2e_fail "the burst lasts $ms ms, not about 174"
else
  e2e_log "the server dropped samples: the shot's form is not checked"
fi

if command -v sox >/dev/null; then
  sox -t raw -r 22050 -e signed -b 16 -c 1 -L "$REC" "$WAV"
  sox "$WAV" -n stat 2>"$E2E_OUT/stat.txt" || true
  sox "$WAV" -n spectrogram -o "$E2E_OUT/spectrogram.png" 2>/dev/null || true
  e2e_log "recording: $WAV ($(grep -E 'Length|Maximum amplitude|RMS +amplitude' "$E2E_OUT/stat.txt" | tr -s ' ' | paste -sd ';'))"
fi
e2e_log "ok"
