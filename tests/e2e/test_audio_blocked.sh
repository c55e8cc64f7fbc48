#!/usr/bin/env bash
# The sound device stops taking data: SDL's disk driver writes into a FIFO that this test
# holds open and never reads, so the device thread ends up stuck in a write. Esc, or a
# termination signal, must still end the program promptly with status 0.
# e2e-profiles: native
. "$(dirname "$0")/lib.sh"

fifo=$E2E_OUT/blocked.fifo
rm -f "$fifo"
mkfifo "$fifo"
exec 3<>"$fifo"  # a reader that never reads

e2e_start_xvfb 1600 1200

# True while a thread of the game sleeps in a write to a full pipe.
device_blocked() { grep -qs 'pipe_write' /proc/"$E2E_GAME_PID"/task/*/wchan; }

# Esc, then a termination signal (which reaches the game as a request to quit).
for ending in Esc SIGTERM; do
  e2e_record "$E2E_OUT/$ending.kvr"
  e2e_start_game SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$fifo"
  e2e_focus "$E2E_WIN"
  e2e_key Return
  e2e_await_press 16 "Return: a game under way, with its sounds"
  # The pipe's 64 KiB last the stream about 1.5 s; then the device thread waits in its write.
  e2e_until 60 device_blocked || e2e_fail "the sound device never blocked in its write to the pipe"

  t0=$(date +%s%N)
  if [ "$ending" = Esc ]; then e2e_key Escape; else kill -TERM "$E2E_GAME_PID"; fi
  e2e_wait_exit 10 || e2e_fail "still running 10 s after $ending with the device blocked"
  t1=$(date +%s%N)
  e2e_log "exit took $(((t1 - t0) / 1000000)) ms after $ending"
  [ "$E2E_RC" -eq 0 ] || e2e_fail "exit status $E2E_RC after $ending"

  # The device really was blocked: the pipe is still full of what the game wrote.
  held=$(dd bs=1M count=1 iflag=nonblock <&3 2>/dev/null | wc -c)
  e2e_log "the pipe held $held bytes"
  [ "$held" -ge 65536 ] || e2e_fail "the pipe held only $held bytes: the device was not blocked"
done
exec 3<&-
rm -f "$fifo"
e2e_log "ok"
