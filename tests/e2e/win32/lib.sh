# The end-to-end helpers of ../lib.sh for kalvern.exe under wine: the program and the
# geometry tool run through wine's loader, in the prefix that the test stage exported
# (WINEPREFIX, WINE), each test with a home of its own (wine's ALSA output reads
# $HOME/.asoundrc). Source it from a test script: . "$(dirname "$0")/lib.sh"
: "${WINE:?run by the Windows test stage, which sets up wine}"
_win32_exe=${1:?usage: test_x.sh path/to/kalvern.exe}
_win32_out=${KALVERN_BUILD_DIR:-/tmp}/e2e-out/win32-$(basename "$0" .sh)
mkdir -p "$_win32_out/home"
export HOME=$_win32_out/home
# wine prints CRLF line ends; the geometry tool's answers are read as words.
_win32_geometry=$_win32_out/geometry.sh
cat >"$_win32_geometry" <<WRAP
#!/usr/bin/env bash
set -o pipefail
"$WINE" "$(dirname "$_win32_exe")/kalvern_geometry.exe" "\$@" | tr -d '\r'
WRAP
chmod +x "$_win32_geometry"
export KALVERN_GEOMETRY=$_win32_geometry

. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
E2E_OUT=$_win32_out

# The program goes through wine's loader, whose process is the program's.
e2e_launch() {
  env "$@" "$WINE" "$E2E_EXE" >"$E2E_OUT/game.out" 2>"$E2E_OUT/game.err" &
  E2E_GAME_PID=$!
}

# Waits up to 20 s for the main window; prints its id. The splash is left to its timer:
# a key that closes it could still be down when the main window takes the keyboard.
e2e_main_window() {
  local i id
  for i in $(seq 1 200); do
    id=$(xdotool search --onlyvisible --name "^$(e2e_regex "$E2E_CAPTION")\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    kill -0 "$E2E_GAME_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Records what winmm plays into a WAV file through ALSA's file plugin. The null device
# behind it does not keep real time: the file holds the stream, not its timing.
win32_record_audio() {
  printf 'pcm.!default { type file; slave.pcm "null"; file "%s"; format "wav" }\n' "$1" \
    >"$HOME/.asoundrc"
}
