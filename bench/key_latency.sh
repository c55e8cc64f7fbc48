#!/usr/bin/env bash
# Measures the time from a key press to the pixels that show it, in the real game in its
# own Xvfb at 1024 x 768: lane steps pressed through XTEST at phases spread evenly over
# a display refresh, each timed until the ship lane's marked line changes on the screen
# (bench/key_latency.cpp). Paced and unpaced games take turns in one run, several short
# games each (a lost ship ends a game, and a long game loses ships), until each side has
# STEPS steps; then it prints the median, p90, max and mean of each, and the load average
# before and after.
#
#   bash bench/key_latency.sh [STEPS [BUILD_DIR]]
#
# Defaults: 40 steps, ./build. The game runs as the kalvern_probe copy, which can run
# unpaced; its recording stays off.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
steps=${1:-40}
build=$(cd "${2:-$root/build}" && pwd)
[[ "$steps" =~ ^[0-9]+$ && "$steps" -gt 0 ]] || { echo "usage: $0 [STEPS [BUILD_DIR]]" >&2; exit 2; }
per_game=10
period_ms=16.667  # Xvfb reports no refresh rate, so the game paces at 60 Hz

cmake --build "$build" --target kalvern_probe kalvern_geometry kalvern_key_latency >/dev/null
export KALVERN_BUILD_DIR=$build
export KALVERN_GEOMETRY=$build/kalvern_geometry
# The end-to-end helpers: private Xvfb, start and splash, focus, keys through XTEST.
. "$root/tests/e2e/lib.sh" "$build/bench/kalvern_probe"
tool=$build/bench/kalvern_key_latency

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
e2e_start_xvfb 1088 832
out=$E2E_OUT
: >"$out/paced.txt"
: >"$out/unpaced.txt"
: >"$out/tool.log"

# One short game on one side: start, steps, Esc. Appends its times to that side's file.
play() {
  local side=$1 game=$2 unpaced=0 phase rc
  [ "$side" = unpaced ] && unpaced=1
  e2e_start_game KALVERN_PROBE_UNPACED=$unpaced
  win=$E2E_WIN
  e2e_focus "$win"
  e2e_geometry "$win"
  e2e_key Return
  sleep 0.5
  # Lane 8's left line, and lane 9's right line, which a step right marks.
  read -r x y <<<"$(e2e_probe marked 1 8 0)"
  read -r x2 y2 <<<"$(e2e_probe marked 1 9 1)"
  # Each game of a side shifts the phases by a part of one step's share of a refresh.
  phase=$(awk -v g="$game" 'BEGIN { printf "%.4f", (g * 0.381966) % 1 }')
  rc=0
  "$tool" "$x" "$y" "$x2" "$y2" "$per_game" "$period_ms" "$phase" >>"$out/$side.txt" \
    2>>"$out/tool.log" || rc=$?
  [ "$rc" -le 4 ] || e2e_fail "the latency tool failed ($rc); see $out/tool.log"
  [ "$rc" -ne 2 ] || e2e_fail "the latency tool could not start; see $out/tool.log"
  e2e_key Escape
  e2e_wait_exit 5 || e2e_fail "the game did not end after Esc"
}

count() { wc -l <"$out/$1.txt"; }
game=0
while [ "$(count paced)" -lt "$steps" ] || [ "$(count unpaced)" -lt "$steps" ]; do
  [ "$game" -lt $((4 * steps / per_game + 8)) ] || e2e_fail "too many games were lost"
  [ "$(count paced)" -lt "$steps" ] && play paced "$game"
  [ "$(count unpaced)" -lt "$steps" ] && play unpaced "$game"
  game=$((game + 1))
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "key to pixels, 1024x768 in Xvfb, $game games a side (load $load_before before, $load_after after)"
for side in paced unpaced; do
  head -n "$steps" "$out/$side.txt" | sort -n | awk -v side="$side" '
    { v[NR] = $1; s += $1 }
    END {
      i = int(NR * 0.9 + 0.999)
      printf "  %-8s %3d steps   median %6.2f ms   p90 %6.2f ms   max %6.2f ms   mean %6.2f ms\n",
        side, NR, (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[i], v[NR], s / NR }'
done
