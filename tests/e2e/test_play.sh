#!/usr/bin/env bash
# A scripted minute of play: fire held, moving, sweepcharges. The program must stay up,
# keep presenting new frames and exit cleanly on Esc.
# e2e-profiles: native
. "$(dirname "$0")/lib.sh"

e2e_record "$E2E_OUT/play.kvr"
e2e_open_main_window
e2e_key Return
e2e_await_press 16 "Return on the title"
e2e_keydown space
prev=""
# The minute as played: its holds and pauses are the input, a second at a time.
for second in $(seq 1 60); do
  case $((second % 6)) in
    0) e2e_keydown Left; sleep 0.4; e2e_keyup Left; sleep 0.6 ;;
    3) e2e_keydown Right; sleep 0.3; e2e_keyup Right; sleep 0.7 ;;
    *) sleep 1 ;;
  esac
  if [ $((second % 15)) -eq 7 ]; then e2e_key z; fi
  kill -0 "$E2E_GAME_PID" 2>/dev/null || e2e_fail "the game died after $second s"
  if [ $((second % 10)) -eq 0 ]; then
    shot=$E2E_OUT/play-$second.png
    e2e_shot "$shot"
    sum=$(convert "$shot" -crop "${WW}x${WH}+$WX+$WY" +repage rgb:- | md5sum | cut -d' ' -f1)
    [ "$sum" != "$prev" ] || e2e_fail "the picture did not change in 10 s"
    prev=$sum
  fi
done
e2e_keyup space
e2e_quit
# The sound library may complain about a machine without a sound card; the game itself
# must print nothing alarming.
grep -E 'Sanitizer|runtime error|terminate called|Assertion|Segmentation' "$E2E_OUT/game.err" &&
  e2e_fail "the game reported a fault"
e2e_log "ok"
