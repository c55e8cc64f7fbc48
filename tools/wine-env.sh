# Sourced by the Windows test scripts: a private wine prefix in a temporary folder and
# one wine server for all the runs that follow.
#   wine_start [DIR]   prepares DIR (default: a new temporary folder), exports WINEPREFIX,
#                      HOME, WINEDEBUG, WINEDLLOVERRIDES and WINE, starts the server
#   wine_stop          ends that server by its process id
# A prefix is marked ready only once wineboot and the server it used have finished: one
# cut short is missing parts of Windows for good, so an unmarked prefix is rebuilt.
WINE=/usr/lib/wine/wine64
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
  if [ -n "${KALVERN_WINESERVER_PID:-}" ]; then
    kill "$KALVERN_WINESERVER_PID" 2>/dev/null || true
    wait "$KALVERN_WINESERVER_PID" 2>/dev/null || true
    KALVERN_WINESERVER_PID=
  fi
}
