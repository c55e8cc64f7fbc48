#!/usr/bin/env bash
# Plays the real game in its own Xvfb at a given client size for a given time, fire held,
# and prints frames per second, the CPU share of the game and of the X server (percent of
# one core), the frame interval's median and 99th percentile, and the median time per
# frame of rendering and of presentation (with presentation's stretch and window copy).
#
#   bash bench/frame_stats.sh [--unpaced] [WIDTHxHEIGHT [SECONDS [BUILD_DIR]]]
#
# Defaults: 1920x1080, 20 s, ./build. --unpaced turns off the wait for the display's
# refresh, to see what the machine can do. The game runs as a copy built with its frame
# steps timed (the kalvern_probe target); the figures cover only the SECONDS of play.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
unpaced=0
if [ "${1:-}" = "--unpaced" ]; then unpaced=1; shift; fi
size=${1:-1920x1080}
secs=${2:-20}
build=$(cd "${3:-$root/build}" && pwd)
w=${size%x*}
h=${size#*x}
[[ "$w" =~ ^[0-9]+$ && "$h" =~ ^[0-9]+$ && "$secs" =~ ^[0-9]+$ ]] ||
  { echo "usage: $0 [--unpaced] [WIDTHxHEIGHT [SECONDS [BUILD_DIR]]]" >&2; exit 2; }

cmake --build "$build" --target kalvern_probe kalvern_geometry >/dev/null
export KALVERN_BUILD_DIR=$build
export KALVERN_GEOMETRY=$build/kalvern_geometry
# The end-to-end helpers: private Xvfb, start and splash, focus, keys through XTEST.
. "$root/tests/e2e/lib.sh" "$build/bench/kalvern_probe"

# The whole window lies on the screen: the server skips what lies outside.
e2e_start_xvfb $((w + 64)) $((h + 64))
frames=$E2E_OUT/frames.txt
rm -f "$frames"
e2e_start_game KALVERN_PROBE_OUT="$frames" KALVERN_PROBE_UNPACED=$unpaced
win=$E2E_WIN
xdotool windowmove "$win" 0 0
xdotool windowsize "$win" "$w" "$h"
sleep 0.5
e2e_focus "$win"
e2e_geometry "$win"
[ "$WW" -eq "$w" ] && [ "$WH" -eq "$h" ] || e2e_fail "the client is ${WW}x$WH, not ${w}x$h"

# Space starts a game and, held, fires; it also starts the next game after a game over.
e2e_key Return
e2e_keydown space
sleep 1

# CPU time (user + system, clock ticks) of a process and all its threads.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
game=$E2E_GAME_PID
xserver=$E2E_XVFB_PID
g0=$(cpu_ticks "$game")
x0=$(cpu_ticks "$xserver")
t0=$(date +%s%N)
kill -USR1 "$game"
sleep "$secs"
kill -USR2 "$game"
t1=$(date +%s%N)
g1=$(cpu_ticks "$game")
x1=$(cpu_ticks "$xserver")
load=$(cut -d' ' -f1-3 /proc/loadavg)

e2e_keyup space
e2e_key Escape
e2e_wait_exit 5 || e2e_fail "the game did not end after Esc"
[ -s "$frames" ] || e2e_fail "no frames were recorded"

hz=$(getconf CLK_TCK)
pacing=paced
[ "$unpaced" -eq 1 ] && pacing=unpaced
# Columns of the probe's file: end of present, render, present, stretch, window copy (ns).
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", NR ? v[int((NR + 1) / 2)] / 1e6 : 0 }'; }
p99() { sort -n | awk '{ v[NR] = $1 } END { i = int(NR * 0.99 + 0.999); if (i < 1) i = 1; printf "%.2f", NR ? v[i] / 1e6 : 0 }'; }
n=$(wc -l <"$frames")
intervals() { awk 'NR > 1 { print $1 - prev } { prev = $1 }' "$frames"; }
col() { awk -v c="$1" '{ print $c }' "$frames"; }
awk -v n="$n" -v t0="$t0" -v t1="$t1" -v g="$((g1 - g0))" -v x="$((x1 - x0))" -v hz="$hz" \
  -v size="${w}x$h" -v pacing="$pacing" -v load="$load" 'BEGIN {
    s = (t1 - t0) / 1e9
    printf "%s %s, %.1f s of play (load %s)\n", size, pacing, s, load
    printf "  frames per second   %8.1f\n", n / s
    printf "  CPU game            %7.1f %%\n", 100 * g / hz / s
    printf "  CPU X server        %7.1f %%\n", 100 * x / hz / s
    printf "  CPU game + X        %7.1f %%\n", 100 * (g + x) / hz / s }'
echo "  frame interval      median $(intervals | median) ms, p99 $(intervals | p99) ms"
echo "  render per frame    median $(col 2 | median) ms"
echo "  present per frame   median $(col 3 | median) ms (stretch $(col 4 | median) ms, window copy $(col 5 | median) ms)"
