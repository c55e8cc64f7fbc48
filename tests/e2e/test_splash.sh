#!/usr/bin/env bash
# The splash as a player meets it: a borderless 960 x 540 window in the middle of the
# screen with the artwork and the title line, before the main window exists; it goes by
# itself after about three seconds, or at once on Enter, Esc, Space or a click, and the
# main window follows every time.
# e2e-profiles: native wine
. "$(dirname "$0")/lib.sh"

SRC=${KALVERN_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
ART=$SRC/resources/splash.png
MAIN="^$(e2e_regex "$E2E_CAPTION")\$"
SCREEN_W=2560
SCREEN_H=1600

# The game goes before the server: a program whose display vanishes under it may not
# get out cleanly.
stop_game() {
  local i
  [ -n "$E2E_GAME_PID" ] || return 0
  kill "$E2E_GAME_PID" 2>/dev/null || true
  for i in $(seq 1 40); do
    kill -0 "$E2E_GAME_PID" 2>/dev/null || break
    sleep 0.05
  done
  kill -9 "$E2E_GAME_PID" 2>/dev/null || true
  wait "$E2E_GAME_PID" 2>/dev/null || true
  E2E_GAME_PID=""
}
trap 'E2E_RC=$?; stop_game; e2e_cleanup' EXIT

now() { date +%s.%N; }
# True when the window carries the 64 x 64 icon.
has_icon() {
  local props
  props=$(xprop -id "$1" _NET_WM_ICON 2>&1 || true)
  [[ $props == *"Icon (64 x 64)"* ]]
}
# Prints 1 when $1 - $2 lies within [$3, $4] seconds.
within() { awk -v a="$1" -v b="$2" -v lo="$3" -v hi="$4" 'BEGIN { d = a - b; print (d >= lo && d <= hi) ? 1 : 0 }'; }

# True while the splash window is mapped and shown.
viewable() { xwininfo -id "$SPLASH" 2>/dev/null | grep -q 'IsViewable'; }

# A visible 960 x 540 window of the game, or nothing.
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

# The times below bound what the game did rather than when this script saw it: a look
# takes a while on a busy machine, so the splash appeared between the start of the last
# look that missed it (T_MISSED) and the end of the one that found it (T_SHOWN), and went
# between the start of the last look that saw it (T_SEEN) and the end of the one that
# found it gone (T_GONE).

# Waits up to 10 s for the splash; sets SPLASH, T_MISSED and T_SHOWN.
await_splash() {
  local i
  for i in $(seq 1 200); do
    T_MISSED=$(now)
    if SPLASH=$(splash_window); then
      T_SHOWN=$(now)
      return 0
    fi
    kill -0 "$E2E_GAME_PID" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# Starts the game and waits for its splash (retried once, as every start is).
start_with_splash() {
  e2e_start_until await_splash SDL_AUDIODRIVER=dummy || e2e_fail "no splash appeared"
}

# wine, finding no window manager, waits 2 s in every hide before the window goes: the
# splash's times under wine are longer by that much, and its bounds are its own.
SPLASH_STAYS_AT_LEAST=$(e2e_pick 2.3 4.5)
SPLASH_STAYS_AT_MOST=$(e2e_pick 4.5 5.5)
# How soon after a key or click the splash has gone, and how long it may have stayed
# when closed that way (its timer closes it later).
CLOSED_WITHIN=$(e2e_pick 1.5 3.0)
CLOSED_STAYED_AT_MOST=$(e2e_pick 2.5 4.5)

# Waits up to $1 seconds for the splash window to go; sets T_SEEN and T_GONE.
wait_splash_gone() {
  local i t
  T_SEEN=$T_SHOWN
  for i in $(seq 1 $(($1 * 50))); do
    t=$(now)
    if ! viewable; then
      T_GONE=$(now)
      return 0
    fi
    T_SEEN=$t
    sleep 0.02
  done
  return 1
}

# The main window follows the splash, and the program is still running; Esc in it ends
# the program normally.
expect_main_window_then_quit() {
  local win
  win=$(e2e_wait_window "$MAIN" 10) || e2e_fail "$1: no main window after the splash"
  kill -0 "$E2E_GAME_PID" 2>/dev/null || e2e_fail "$1: the program ended with the splash"
  has_icon "$win" || e2e_fail "$1: the main window has no icon"
  e2e_focus "$win"
  # Held for a moment, as a hand does: the game reads the key's state once per frame.
  e2e_keydown Escape
  sleep 0.3
  e2e_keyup Escape
  e2e_wait_exit "$(e2e_pick 10 6)" || e2e_fail "$1: still running after Esc in the main window"
  [ "$E2E_RC" -eq 0 ] || e2e_fail "$1: exit status $E2E_RC"
}

# The pixels of a PNG close to the label's colour (90, 245, 255): prints their count and
# bounding box, "count left right top bottom".
cyan_box() {
  convert "$1" -depth 8 txt:- | awk -F'[(),: ]+' '
    NR > 1 { x = $1; y = $2; r = $3; g = $4; b = $5
             if (r >= 50 && r <= 140 && g >= 200 && b >= 215) {
               if (++n == 1) { l = x; rr = x; t = y; bb = y }
               if (x < l) l = x; if (x > rr) rr = x; if (y < t) t = y; if (y > bb) bb = y } }
    END { printf "%d %d %d %d %d\n", n, l, rr, t, bb }'
}

# Root-mean-square difference of two pictures, normalised to 0..1.
rmse() { { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed -n 's/.*(\(.*\)).*/\1/p'; }

e2e_start_xvfb "$SCREEN_W" "$SCREEN_H"

# ---- run 1: what it shows, and closing by itself -------------------------------------
start_with_splash
e2e_geometry "$SPLASH"
e2e_log "splash $SPLASH at $WX,$WY size ${WW}x$WH"
[ "$WW" -eq 960 ] && [ "$WH" -eq 540 ] || e2e_fail "splash is ${WW}x$WH, want 960x540"
[ "$WX" -eq $(((SCREEN_W - 960) / 2)) ] && [ "$WY" -eq $(((SCREEN_H - 540) / 2)) ] ||
  e2e_fail "splash at $WX,$WY, not centred"
# No border or title bar: Motif hints that name the decorations (flag 0x2) and ask for
# none, or, where no window manager has made those hints known (SDL, with none here), a
# window transient for the root, which managers leave undecorated.
root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
hints=$(xprop -id "$SPLASH" _MOTIF_WM_HINTS WM_TRANSIENT_FOR 2>&1 || true)
read -r mflags _ mdecor _ <<<"$(sed -n 's/^_MOTIF_WM_HINTS.*= *//p' <<<"$hints" | tr -d ',') x x x"
{ [[ $mflags == 0x* && $mdecor == 0x* ]] && ((mflags & 2)) && ((mdecor == 0)); } ||
  echo "$hints" | grep -Eq 'WM_TRANSIENT_FOR.*'"$root" ||
  e2e_fail "splash does not ask to be undecorated: $hints"
state=$(xprop -id "$SPLASH" _NET_WM_STATE 2>&1 || true)
[[ $state == *_NET_WM_STATE_ABOVE* ]] || e2e_fail "splash is not kept on top: $state"
has_icon "$SPLASH" || e2e_fail "splash has no icon"
# The main window does not exist yet.
if xdotool search --name "$MAIN" >/dev/null 2>&1; then e2e_fail "main window exists during the splash"; fi

# A mapped window is drawn a moment later: looks go on, while the splash is up, until one
# shows something in the picture and in the label line; it is then compared below. The
# window alone is looked at, and the look is quick: the splash's timer is running.
splash_drawn() {
  local png=$E2E_OUT/splash-window.png top label
  if ! xwd -id "$SPLASH" -silent 2>>"$E2E_OUT/xwd.err" | convert xwd:- "$png" 2>>"$E2E_OUT/xwd.err"; then
    viewable || { GONE=1; return 0; }
    return 1
  fi
  # A window dumped was shown then: a hidden one cannot be.
  top=$(convert "$png" -crop 959x480+0+0 -format '%[fx:mean]' info:)
  label=$(convert "$png" -crop 960x60+0+480 -format '%[fx:maxima.b]' info:)
  awk -v t="$top" -v l="$label" 'BEGIN { exit !(t > 0.01 && l > 0.5) }'
}
GONE=0
e2e_until 10 splash_drawn || true
[ "$GONE" -eq 0 ] || e2e_fail "the splash went before a look showed it drawn"

# The artwork scaled as the picture control does: 959 x 540 (the aspect kept, rounded
# down) at the top-left. Compared above the label line, against what a black window
# would score.
convert "$ART" -filter Box -resize '959x540!' -crop 959x480+0+0 +repage "$E2E_OUT/expected-top.png"
convert "$E2E_OUT/splash-window.png" -crop 959x480+0+0 +repage "$E2E_OUT/shown-top.png"
convert -size 959x480 xc:black "$E2E_OUT/black-top.png"
shown=$(rmse "$E2E_OUT/shown-top.png" "$E2E_OUT/expected-top.png")
black=$(rmse "$E2E_OUT/black-top.png" "$E2E_OUT/expected-top.png")
e2e_log "picture differs from the artwork by $shown (a black window: $black)"
[ "$(awk -v s="$shown" -v b="$black" 'BEGIN { print (s < 0.2 * b) ? 1 : 0 }')" -eq 1 ] ||
  e2e_fail "the splash does not show the artwork"

# The title line: light cyan, centred across the window, within its box at 489..525.
convert "$E2E_OUT/splash-window.png" -crop 960x60+0+480 +repage "$E2E_OUT/label.png"
read -r n l r t b <<<"$(cyan_box "$E2E_OUT/label.png")"
e2e_log "label: $n cyan pixels, x $l..$r, y $((t + 480))..$((b + 480))"
[ "$n" -gt 150 ] || e2e_fail "no cyan title line"
margin=$(((l - 20) - (939 - r)))
[ "${margin#-}" -le 3 ] || e2e_fail "title line not centred (x $l..$r)"
[ $((t + 480)) -ge 489 ] && [ $((b + 480)) -lt 525 ] || e2e_fail "title line outside its box"
# Drawn in the label's own colour (0x5AF5FF on the screen) within its box.
exact=$(convert "$E2E_OUT/splash-window.png" -crop 920x36+20+489 +repage -depth 8 txt:- | grep -c '#5AF5FF' || true)
[ "$exact" -gt 100 ] || e2e_fail "no light cyan title line in the label's box ($exact pixels)"

wait_splash_gone "$(e2e_pick 8 10)" || e2e_fail "the splash did not close by itself"
# It stayed at least T_SEEN - T_SHOWN and at most T_GONE - T_MISSED.
shortest=$(awk -v a="$T_SEEN" -v b="$T_SHOWN" 'BEGIN { printf "%.2f", a - b }')
longest=$(awk -v a="$T_GONE" -v b="$T_MISSED" 'BEGIN { printf "%.2f", a - b }')
e2e_log "closed by itself after $shortest to $longest s"
[ "$(within "$T_GONE" "$T_MISSED" "$SPLASH_STAYS_AT_LEAST" 1000)" -eq 1 ] &&
  [ "$(within "$T_SEEN" "$T_SHOWN" -1000 "$SPLASH_STAYS_AT_MOST")" -eq 1 ] ||
  e2e_fail "the splash did not stay about 3 s (it stayed $shortest to $longest s)"
expect_main_window_then_quit "timer"

# ---- runs 2 to 5: closing at once ------------------------------------------------------
close_at_once() {
  local what=$1 attempt t_acted
  for attempt in 1 2 3; do
    start_with_splash
    e2e_geometry "$SPLASH"
    act "$what"
    t_acted=$(now)
    wait_splash_gone 6 || e2e_fail "$what did not close the splash"
    # Pressed or clicked late (a busy machine), the timer may have closed it first: the
    # press tells nothing then, and the run is made again.
    if [ "$(within "$t_acted" "$T_MISSED" 0 2.0)" -eq 1 ]; then
      [ "$(within "$T_SEEN" "$t_acted" -1000 "$CLOSED_WITHIN")" -eq 1 ] ||
        e2e_fail "$what closed the splash only after a while"
      [ "$(within "$T_SEEN" "$T_SHOWN" -1000 "$CLOSED_STAYED_AT_MOST")" -eq 1 ] ||
        e2e_fail "$what: the splash stayed until its timer"
      e2e_log "$what closed the splash"
      expect_main_window_then_quit "$what"
      return 0
    fi
    e2e_log "$what came $(awk -v a="$t_acted" -v b="$T_MISSED" 'BEGIN { printf "%.2f", a - b }') s after the splash, too late to tell from its timer; again"
    expect_main_window_then_quit "$what (late)"
  done
  e2e_fail "$what: every try came too late to tell from the timer"
}
act() {
  case $1 in
    Return | Escape | space)
      e2e_focus "$SPLASH"
      e2e_key "$1"
      ;;
    picture) xdotool mousemove $((WX + 250)) $((WY + 160)) click 1 ;;
    label) xdotool mousemove $((WX + 480)) $((WY + 505)) click 1 ;;
  esac
}
close_at_once Return
close_at_once Escape
close_at_once space
close_at_once picture
close_at_once label
e2e_log "ok"
