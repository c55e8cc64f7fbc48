#!/usr/bin/env bash
# With no display to open, the program must say so in one line on stderr and exit with a
# non-zero status: no crash, no hang, and no window drawn where nobody can see it.
# Usage: test_no_display.sh path/to/kalvern
# e2e-profiles: native
set -uo pipefail
exe=${1:?usage: $0 path/to/kalvern}
failures=0

check() {
  local name=$1
  shift
  local err status lines
  err=$(mktemp)
  # The environment holds only what the case names (plus PATH and HOME), so no display,
  # wayland socket or video driver leaks in from the caller.
  env -i PATH="$PATH" HOME="${HOME:-/tmp}" "$@" timeout 20 "$exe" >/dev/null 2>"$err"
  status=$?
  lines=$(wc -l <"$err")
  if [ "$status" -eq 0 ] || [ "$status" -ge 124 ]; then
    # 0: it ran as if it had a display; 124: it hung; above 128: killed by a signal.
    echo "FAIL $name: exit status $status"
    failures=$((failures + 1))
  elif [ "$lines" -ne 1 ] || ! grep -q '^kalvern: cannot open a display (.*)$' "$err"; then
    echo "FAIL $name: expected one line on stderr, got:"
    sed 's/^/    /' "$err"
    failures=$((failures + 1))
  else
    echo "ok   $name: status $status: $(cat "$err")"
  fi
  rm -f "$err"
}

check "no DISPLAY, no driver chosen"
check "no DISPLAY, x11 driver" SDL_VIDEODRIVER=x11
check "no DISPLAY, runtime directory set" XDG_RUNTIME_DIR=/tmp
# A server that is not there fails the same way as none at all.
absent=1997
while [ -e "/tmp/.X11-unix/X$absent" ] || [ -e "/tmp/.X$absent-lock" ]; do absent=$((absent + 1)); done
check "DISPLAY names no server" DISPLAY=:$absent
check "DISPLAY names no server, x11 driver" DISPLAY=:$absent SDL_VIDEODRIVER=x11

exit $((failures > 0))
