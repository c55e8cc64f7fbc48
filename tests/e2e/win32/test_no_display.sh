#!/usr/bin/env bash
# kalvern.exe under wine with no X display: one line on stderr saying so, status 1.
. "$(dirname "$0")/lib.sh"

rc=0
env -u DISPLAY "$WINE" "$E2E_EXE" >"$E2E_OUT/game.out" 2>"$E2E_OUT/game.err" || rc=$?
[ "$rc" -eq 1 ] || e2e_fail "exit status $rc without a display, want 1"
grep -q '^kalvern: cannot open a display' "$E2E_OUT/game.err" ||
  e2e_fail "no message on stderr: $(head -c 300 "$E2E_OUT/game.err")"
[ "$(grep -c . "$E2E_OUT/game.err")" -eq 1 ] || e2e_fail "more than one line on stderr: $(cat "$E2E_OUT/game.err")"
e2e_log "ok: $(cat "$E2E_OUT/game.err")"
