#!/usr/bin/env bash
# Key presses shorter than a frame: a key sent down and up back to back, with no time
# between, is read as held at one poll all the same. The game records what it reads on the
# title screen; Right and Left are tapped in turn, each tap followed by a few frames, and
# every tap must show in the recording as a poll of its own.
# e2e-profiles: native wine
. "$(dirname "$0")/lib.sh"

rec=$E2E_OUT/taps.kvr
rm -f "$rec"
E2E_ARGS=(--record "$(e2e_file_arg "$rec")")
limit=60  # seconds for any state to come, however busy the machine
taps=10

e2e_open_main_window
# The client area as a checksum: the title animates, so a new one is a later frame.
picture() {
  xwd -root -silent | convert xwd:- -crop "${WW}x$WH+$WX+$WY" +repage -depth 8 rgb:- | md5sum
}
# Waits for $1 pictures different from the one before each, so the game has polled again
# since the last tap was sent.
frames() {
  local n=0 last now end=$(($(date +%s) + limit))
  last=$(picture)
  while [ "$n" -lt "$1" ]; do
    [ "$(date +%s)" -le "$end" ] || e2e_fail "the title stopped animating"
    now=$(picture)
    [ "$now" != "$last" ] && n=$((n + 1))
    last=$now
  done
}
frames 3
for i in $(seq 1 "$taps"); do
  if [ $((i % 2)) -eq 1 ]; then key=Right; else key=Left; fi
  xdotool keydown "$key" keyup "$key"
  frames 3
done
e2e_quit "$limit"

# Polls in a row that held a key are one press of it.
presses() {
  e2e_recorded_keys "$rec" | awk -v bit="$1" '
    { held = int($1 / bit) % 2; if (held && !was) n++; was = held } END { print n + 0 }'
}
right=$(presses 2)
left=$(presses 1)
e2e_log "$((taps / 2)) taps each: read $right presses of Right and $left of Left"
[ "$right" -eq $((taps / 2)) ] && [ "$left" -eq $((taps / 2)) ] ||
  e2e_fail "taps lost or doubled: $right of Right and $left of Left, want $((taps / 2)) each"
e2e_log "ok"
