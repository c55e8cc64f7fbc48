# Sourced by the Windows test scripts: a private wine prefix in a temporary folder and
# one wine server for all the runs that follow.
#   wine_start [DIR]   prepares DIR (default: a new temporary folder), exports WINEPREFIX,
#                      HOME, WINEDEBUG, WINEDLLOVERRIDES and WINE, starts the server
#   wine_stop          ends that server, and every program of the prefix with it
# A prefix is marked ready only once wineboot and the server it used have finished: one
# cut short is missing parts of Windows for good, so an unmarked prefix is rebuilt.
WINE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-run
WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINESERVER" ] || WINESERVER=/usr/lib/wine/wineserver

wine_start() {
  KALVERN_WINE_DIR=${1:-$(mktemp -d "${TMPDIR:-/tmp}/kalvern-wine.XXXXXX")}
  mkdir -p "$KALVERN_WINE_DIR/home"
  export WINEPREFIX="$KALVERN_WINE_DIR/prefix"
  export HOME="$KALVERN_WINE_DIR/home"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINE
  if [ ! -f "$KALVERN_WINE_DIR/ready" ]; then
    rm -rf "$WINEPREFIX"
    local t0=$(date +%s)
    "$WINE" wineboot -i >/dev/null 2>&1 || true
    "$WINESERVER" -w
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine: prefix creation failed" >&2; return 1; }
    touch "$KALVERN_WINE_DIR/ready"
    echo "wine prefix created in $(( $(date +%s) - t0 )) s"
  fi
  # In the foreground (-f) so that $! is the server itself; -p: stay up between runs.
  "$WINESERVER" -f -p >/dev/null 2>&1 &
  KALVERN_WINESERVER_PID=$!
}

wine_stop() {
  local pid=${KALVERN_WINESERVER_PID:-} i
  [ -n "$pid" ] || return 0
  KALVERN_WINESERVER_PID=
  # The server's own -k ends every program of this prefix with it (its services would
  # outlive a server that is merely killed); the server itself is then waited for by its
  # process id, and killed by it should it still be there.
  "$WINESERVER" -k >/dev/null 2>&1 || true
  for i in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
