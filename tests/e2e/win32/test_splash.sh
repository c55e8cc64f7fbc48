#!/usr/bin/env bash
# kalvern.exe's splash under wine: a borderless 960 x 540 window centred on the screen,
# topmost, the artwork with the title line in light cyan; it goes by itself after about
# three seconds and the main window follows; Space closes it at once.
. "$(dirname "$0")/lib.sh"

now() { date +%s.%N; }
within() { awk -v a="$1" -v b="$2" -v lo="$3" -v hi="$4" 'BEGIN { d = a - b; exit !(d >= lo && d <= hi) }'; }

splash_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$E2E_GAME_PID" 2>/dev/null || true); do
    if xwininfo -id "$id" 2>/dev/null | grep -q 'Width: 960' &&
      xwininfo -id "$id" 2>/dev/null | grep -q 'Height: 540'; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
await_splash() {
  local i
  for i in $(seq 1 300); do
    if SPLASH=$(splash_window); then T_SHOWN=$(now); return 0; fi
    kill -0 "$E2E_GAME_PID" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
await_gone() {
  local i
  for i in $(seq 1 200); do
    splash_window >/dev/null || { T_GONE=$(now); return 0; }
    sleep 0.05
  done
  return 1
}

e2e_start_xvfb 2560 1600
e2e_start_until await_splash || e2e_fail "no splash appeared"
e2e_geometry "$SPLASH"
e2e_log "splash $SPLASH at $WX,$WY"
[ "$WX" -eq 800 ] && [ "$WY" -eq 530 ] || e2e_fail "splash at $WX,$WY, not centred (800,530)"
sleep 0.5
shot=$E2E_OUT/splash.png
e2e_shot "$shot"
# The title line: light cyan text (0x5AF5FF on the screen) in its box at the bottom.
cyan=$(convert "$shot" -crop "920x36+$((WX + 20))+$((WY + 489))" +repage -depth 8 txt:- | grep -c '#5AF5FF' || true)
[ "$cyan" -gt 100 ] || e2e_fail "no light cyan title line in the label's box ($cyan pixels)"
# The artwork fills the window: its middle is not black.
e2e_pixel_near "$shot" $((WX + 480)) $((WY + 270)) 0 0 0 0 && e2e_fail "the splash picture is missing"

# wine, finding no window manager, waits 2 s in every hide before the window goes.
await_gone || e2e_fail "the splash is still up after 10 s"
within "$T_GONE" "$T_SHOWN" 4.5 5.5 || e2e_fail "the splash went after $(echo "$T_GONE - $T_SHOWN" | bc) s, not about 3 + 2"
e2e_log "splash went after $(echo "$T_GONE - $T_SHOWN" | bc) s"
main=$(e2e_main_window) || e2e_fail "no main window after the splash"
e2e_focus "$main"
e2e_key Escape
e2e_wait_exit 6 || e2e_fail "still running after Esc"

# Space closes the splash at once, and start-up goes on.
e2e_start_until await_splash || e2e_fail "no splash the second time"
e2e_focus "$SPLASH"
t0=$(now)
e2e_keydown space
sleep 0.05
e2e_keyup space
await_gone || e2e_fail "Space did not close the splash"
within "$T_GONE" "$t0" 0 3 || e2e_fail "Space took $(echo "$T_GONE - $t0" | bc) s to close the splash"
e2e_main_window >/dev/null || e2e_fail "no main window after Space"
e2e_log "ok"
