#!/usr/bin/env bash
# A private Xvfb: the one way this project starts an X server (the end-to-end tests, the
# frame statistics, the Windows test stage and the benchmarks when there is no display).
#   . tools/xvfb.sh; xvfb_start W H DIR   starts one, sets XVFB_PID and exports DISPLAY;
#                                         false when none could be started
#   tools/xvfb.sh W H DIR                 the same, then prints "DISPLAY PID" and leaves
#                                         the server running for the caller to end
# DIR receives the server's log (xvfb.log) and display number (display).
#
# The server picks its display itself (-displayfd), so servers started side by side
# never share one, and is used only once it answers. It keeps its state when its last
# client leaves (-noreset): one that resets then refuses connections for a moment, and a
# program started just after the probe, or just after the one before it ended, found no
# display on a busy machine. It keeps a keyboard layout set by one client for the next,
# too.

xvfb_start() {
  local w=$1 h=$2 dir=$3 attempt i n
  mkdir -p "$dir"
  for attempt in 1 2 3; do
    rm -f "$dir/display"
    Xvfb -displayfd 3 -noreset -screen 0 "${w}x${h}x24" -nolisten tcp \
      3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for i in $(seq 1 100); do
      n=$(head -n 1 "$dir/display" 2>/dev/null || true)
      if [ -n "$n" ]; then
        export DISPLAY=":$n"
        if xdpyinfo >/dev/null 2>&1; then return 0; fi
      fi
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  done
  XVFB_PID=""
  return 1
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  [ $# -eq 3 ] || { echo "usage: $0 WIDTH HEIGHT DIR" >&2; exit 2; }
  xvfb_start "$@" || { echo "xvfb.sh: no Xvfb could be started (see $3/xvfb.log)" >&2; exit 1; }
  echo "$DISPLAY $XVFB_PID"
fi
