#!/usr/bin/env bash
# Verifies a recorded game with one backend's own program and prints its line
# ("frames F score S level L lives N video H1 audio H2"), building what it needs first:
#   tools/replay-verify.sh linux FILE     the Linux program (build/)
#   tools/replay-verify.sh windows FILE   kalvern.exe under wine (build-windows/)
#   tools/replay-verify.sh web FILE       the web build's program under node (build-web-node/)
# The line goes to stdout, anything the program or its system says to stderr; the status
# is the program's (0, or 2 for a file that is not a recording it can read).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 2 ] || { echo "usage: $0 linux|windows|web FILE" >&2; exit 2; }
backend=$1
file=$(realpath -- "$2")
jobs=${KALVERN_JOBS:-6}
cd "$root"
log=$(mktemp -d "${TMPDIR:-/tmp}/kalvern-replay.XXXXXX")
cleanup() { rm -rf "$log"; }
trap cleanup EXIT
# The build's own output would mix with the line: it goes to a log, shown if it fails.
quiet() { "$@" >"$log/build.log" 2>&1 || { cat "$log/build.log" >&2; return 1; }; }

case $backend in
  linux)
    quiet ./tools/install-deps.sh
    quiet cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
    quiet cmake --build build --target kalvern -j "$jobs"
    # Where the backend still opens its own window to verify, SDL's dummy drivers serve.
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./build/kalvern --verify "$file"
    ;;
  windows)
    quiet ./tools/install-windows-deps.sh
    quiet cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DKALVERN_TESTS=OFF -DKALVERN_BENCH=OFF
    quiet cmake --build build-windows --target kalvern -j "$jobs"
    # shellcheck source=tools/wine-env.sh
    source tools/wine-env.sh
    # shellcheck source=tools/xvfb.sh
    source tools/xvfb.sh
    cleanup() {
      wine_stop
      [ -z "${XVFB_PID:-}" ] || kill "$XVFB_PID" 2>/dev/null || true
      rm -rf "$log" "${KALVERN_WINE_DIR:-}"
    }
    # A private prefix and display, and an ALSA output that keeps nothing, for as long as
    # the Windows backend opens a window and a device of its own.
    xvfb_start 1280 1024 "$log/xvfb" >/dev/null
    quiet wine_start
    printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc"
    # wine writes the program's line ending as Windows does.
    "$WINE" build-windows/kalvern.exe --verify "$file" </dev/null 2>"$log/wine.err" | tr -d '\r' \
      || status=$?
    grep -v '^ALSA lib ' "$log/wine.err" >&2 || true
    exit "${status:-0}"
    ;;
  web)
    quiet ./tools/install-web-deps.sh
    export NODE_PATH=/usr/share/nodejs
    quiet emcmake cmake -S . -B build-web-node -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DKALVERN_TESTS=OFF -DKALVERN_BENCH=OFF
    quiet cmake --build build-web-node --target kalvern_node -j "$jobs"
    node build-web-node/kalvern_node.js --verify "$file"
    ;;
  *)
    echo "usage: $0 linux|windows|web FILE" >&2
    exit 2
    ;;
esac
