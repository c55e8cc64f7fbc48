#!/usr/bin/env bash
# Plays the real game through a PulseAudio server of its own (a null sink whose monitor
# is recorded, as the sound-server end-to-end tests do) and prints what a player hears:
# the time from a key on the silent title screen to the first sound, and the gaps, runs of
# silence inside the continuous sound of fire held down, with the times the server found
# the stream run dry.
#
#   bash bench/audio_gaps.sh [SECONDS [ROUNDS [BUILD_DIR]]]
#
# Defaults: 10 s of fire per round, 3 rounds, ./build. Each round starts the program
# afresh, presses Space on the title screen (the shot it fires dates the key), holds
# Space for SECONDS and ends with Esc. Held fire shoots every 0.11 s and a shot sounds for
# 0.174 s, so a run of silence that cuts into it is a gap; a silence after the sound died
# away (a ship lost: its explosion, then the wait for the next ship) is counted apart. With
# KALVERN_TEST_LOAD=N (tools/stages/load.sh) N busy processes run on every processor
# beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-10}
rounds=${2:-3}
build=$(cd "${3:-$root/build}" && pwd)
[[ "$secs" =~ ^[0-9]+$ && "$rounds" =~ ^[0-9]+$ && "$rounds" -gt 0 ]] ||
  { echo "usage: $0 [SECONDS [ROUNDS [BUILD_DIR]]]" >&2; exit 2; }

cmake --build "$build" --target kalvern kalvern_geometry >/dev/null
export KALVERN_BUILD_DIR=$build
export KALVERN_GEOMETRY=$build/kalvern_geometry
. "$root/tests/e2e/lib.sh" "$build/kalvern"
. "$root/tools/stages/load.sh"
# The busy processes end first: the helpers' clean-up waits for every child.
trap 'E2E_RC=$?; test_load_stop; e2e_cleanup' EXIT
test_load_start

rate=22050
# A gap is a run of at least this many zero samples (1 ms): the sum of the voices
# crosses zero now and then for a sample or two.
gap_min=22

e2e_start_pulse
e2e_record_monitor "$E2E_OUT/monitor.raw"
e2e_start_xvfb 1600 1200
played() { [ "$(e2e_recorded)" -ge "$1" ]; }

# The runs of at least gap_min zero samples in samples [from, to) of the recording, in
# two kinds: a gap cuts into sound (the samples just before it are louder than any voice
# at the end of its decay, a few dozen at most, while held fire never falls below 85),
# the rest follow a sound that had died away (the ship lost: its explosion fades out, and
# the next ship comes later). Prints the gaps' count, total and longest, then the
# silences' count and total, in samples.
gaps() {
  od -An -v -td2 -w2 -j$(($1 * 2)) -N$((($2 - $1) * 2)) "$E2E_AUDIO" | awk -v min="$gap_min" '
    function close_run() {
      if (run >= min) {
        if (before > 64) { n++; total += run; if (run > longest) longest = run }
        else { quiet++; quiet_total += run }
      }
      run = 0
    }
    $1 == 0 { if (run == 0) before = loudest(); run++; next }
    { close_run(); last[NR % 8] = $1 < 0 ? -$1 : $1 }
    function loudest(  i, m) { m = 0; for (i = 0; i < 8; i++) if (last[i] > m) m = last[i]; return m }
    END { close_run(); printf "%d %d %d %d %d\n", n, total, longest, quiet, quiet_total }'
}

latencies=()
all_gaps=0 all_silent=0 all_longest=0 all_dry=0 all_quiet=0 all_quiet_total=0 held=0
stream=""
for ((r = 1; r <= rounds; r++)); do
  e2e_start_game
  e2e_focus "$E2E_WIN"
  e2e_until 10 e2e_pulse_playing || e2e_fail "the program plays no stream on the server"
  [ -n "$stream" ] || stream=$(pactl list sink-inputs | grep -E 'Buffer Latency|Sink Latency' | tr -s ' \t' ' ' | paste -sd ';')
  e2e_until 20 played $(($(e2e_recorded) + rate / 2)) || e2e_fail "the server stopped playing"

  # Key to first sound: what the server had played when the key went down dates it.
  key_at=$(e2e_recorded)
  xdotool keydown space sleep 0.06 keyup space
  first_after() { od -An -v -td2 -w2 -j$((key_at * 2)) "$E2E_AUDIO" | awk '$1 != 0 { print NR - 1; exit }'; }
  heard() { first=$(first_after); [ -n "$first" ]; }
  e2e_until 10 heard || e2e_fail "round $r: the shot was not heard"
  latencies+=($((first * 1000 / rate)))

  # Fire held; the first quarter second is the key's way to the sound.
  e2e_until 10 played $((key_at + first + rate / 2)) || e2e_fail "the server stopped playing"
  dry0=$(e2e_pulse_underruns)
  xdotool keydown space
  from=$(($(e2e_recorded) + rate / 4))
  e2e_until $((secs + 20)) played $((from + secs * rate)) || e2e_fail "the server stopped playing"
  to=$(e2e_recorded)
  xdotool keyup space
  dry=$(($(e2e_pulse_underruns) - dry0))
  read -r n silent longest quiet quiet_total < <(gaps "$from" "$to")
  all_gaps=$((all_gaps + n)) all_silent=$((all_silent + silent)) all_dry=$((all_dry + dry))
  all_quiet=$((all_quiet + quiet)) all_quiet_total=$((all_quiet_total + quiet_total))
  [ "$longest" -gt "$all_longest" ] && all_longest=$longest
  held=$((held + to - from))
  echo "round $r: key to sound ${latencies[-1]} ms; $(((to - from) * 1000 / rate)) ms of fire: $n gaps, $((silent * 1000 / rate)) ms silent, longest $((longest * 1000 / rate)) ms; the stream ran dry $dry time(s); $quiet silence(s) after a sound died away, $((quiet_total * 1000 / rate)) ms" >&2
  e2e_quit 5
done
load=$(cut -d' ' -f1-3 /proc/loadavg)
# What the server made of the stream's request (SDL asks for as much as one pull of its
# own), from its log: the target length asked for and the latency the server set up.
asked=$(grep -o 'Requested tlength=.*' "$E2E_OUT/pulse/pulse.log" | tail -n 1)
final=$(grep -o 'Final latency .* + 2\*.*' "$E2E_OUT/pulse/pulse.log" | tail -n 1)

sorted=$(printf '%s\n' "${latencies[@]}" | sort -n)
median=$(awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }' <<<"$sorted")
max=$(tail -n 1 <<<"$sorted")
echo "$rounds rounds, $secs s of fire each (load $load)"
echo "  the server          $asked; $final;$stream"
echo "  key to first sound  median $median ms, max $max ms ($(paste -sd ' ' <<<"$sorted"))"
echo "  fire held           $((held * 1000 / rate)) ms in $rounds rounds: $all_gaps gaps, $((all_silent * 1000 / rate)) ms silent, longest $((all_longest * 1000 / rate)) ms; ran dry $all_dry time(s); besides, $all_quiet silence(s) after a sound died away ($((all_quiet_total * 1000 / rate)) ms)"
