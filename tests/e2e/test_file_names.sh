#!/usr/bin/env bash
# Recordings under names outside ASCII (Latin-1, Cyrillic, CJK, an emoji): each is
# recorded in a real game, verified and replayed to its end by the name as given, on
# every desktop build (Windows reads its command line and opens its files in UTF-16).
# e2e-profiles: native wine
. "$(dirname "$0")/lib.sh"

# The names reach wine, and are written to disk, in UTF-8.
export LC_ALL=C.UTF-8
dir=$E2E_OUT/names
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
e2e_start_xvfb 2560 1600

run() { "${E2E_RUN[@]}" "$E2E_EXE" "$@" </dev/null | tr -d '\r'; }
names=("café-é.kvr" "игра.kvr" "游戏记录.kvr" "🎮.kvr")
for name in "${names[@]}"; do
  # Recorded: a game started and left again.
  E2E_ARGS=(--record "$name")
  e2e_follow_recording "$dir/$name"
  e2e_start_game
  e2e_focus "$E2E_WIN"
  e2e_key Return
  e2e_await_press 16 "Return in the game recording $name"
  e2e_quit "$(e2e_pick 2 5)"
  if grep -q 'kalvern:' "$E2E_OUT/game.err"; then
    e2e_fail "--record $name said: $(cat "$E2E_OUT/game.err")"
  fi
  [ -s "$dir/$name" ] || e2e_fail "--record $name wrote no file of that name: $(ls "$dir")"

  line=$(run --verify "$name" 2>"$E2E_OUT/verify.err") ||
    e2e_fail "--verify $name: $(cat "$E2E_OUT/verify.err")"
  [[ $line =~ ^frames\ [1-9][0-9]*\ score ]] || e2e_fail "--verify $name printed '$line'"
  e2e_log "$name: $line"

  # Replayed in its window until it ends by itself.
  E2E_ARGS=(--replay "$name")
  e2e_start_game
  e2e_wait_exit 30 || e2e_fail "--replay $name did not end by itself"
  [ "$E2E_RC" -eq 0 ] || e2e_fail "--replay $name ended with status $E2E_RC: $(cat "$E2E_OUT/game.err")"
done

# A name that is not there is said by that name, not as question marks.
run --verify "нет-такого.kvr" >/dev/null 2>"$E2E_OUT/missing.err" && e2e_fail "a missing file verified"
tr -d '\r' <"$E2E_OUT/missing.err" | grep -qx 'kalvern: cannot open нет-такого.kvr' ||
  e2e_fail "a missing file was said as: $(cat "$E2E_OUT/missing.err")"
e2e_log "ok"
