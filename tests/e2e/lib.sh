# Shared helpers for the end-to-end tests: a private Xvfb, the real program started in
# it, focus, keys through XTEST, screenshots and pixel probes.
# Source it from a test script: . "$(dirname "$0")/lib.sh"
#
# One suite serves every desktop build. The profile (KALVERN_E2E_PROFILE) says how the
# program runs, and a test picks its tolerances by it with e2e_pick:
#   native  the program as built, on this system (the default);
#   wine    a Windows build under wine, in the prefix the Windows test stage exported
#           (WINE, WINEPREFIX).
# A script names the profiles it runs in on a line "# e2e-profiles: native wine"; the
# build registers it for those (tests/e2e/suite.cmake).
set -euo pipefail

E2E_EXE=${1:?usage: test_x.sh path/to/kalvern}
E2E_NAME=$(basename "$0" .sh)
E2E_PROFILE=${KALVERN_E2E_PROFILE:-native}
# Each run keeps its files in a folder of its own, so runs side by side never overwrite
# each other's. At the exit a passing run's folder replaces the script's last one
# (e2e-out/NAME); a failing run's stays under its time and process id, and is named.
E2E_LAST=${KALVERN_BUILD_DIR:-/tmp}/e2e-out/$E2E_NAME
E2E_OUT=$E2E_LAST.$(date -u +%Y%m%dT%H%M%S).$$
mkdir -p "$E2E_OUT"
E2E_XVFB_PID=""
E2E_GAME_PID=""
E2E_PULSE_PID=""
E2E_PULSE_RUN=""
E2E_PAREC_PID=""
# Environment every start of the program gets (VAR=value words), besides its own, and the
# arguments it is started with.
E2E_ENV=()
E2E_ARGS=()
case $E2E_PROFILE in
  native)
    E2E_RUN=()
    E2E_EXE_SUFFIX=""
    ;;
  wine)
    : "${WINE:?the wine profile runs in the Windows test stage, which sets up wine}"
    # A Windows program goes through wine's loader, whose process is the program's.
    E2E_RUN=("$WINE")
    E2E_EXE_SUFFIX=.exe
    # wine's ALSA output reads $HOME/.asoundrc: each test has a home of its own.
    mkdir -p "$E2E_OUT/home"
    export HOME=$E2E_OUT/home
    ;;
  *)
    echo "[$E2E_NAME] FAIL: unknown profile '$E2E_PROFILE' (native or wine)" >&2
    exit 1
    ;;
esac

# Prints the first argument in the native profile and the second under wine: a
# tolerance, a time limit or a choice that the platform under the program decides.
e2e_pick() {
  case $E2E_PROFILE in
    native) echo "$1" ;;
    wine) echo "$2" ;;
  esac
}

# The text as a regular expression matching itself.
e2e_regex() { printf '%s' "$1" | sed 's/[][\.*^$()+?{}|/]/\\&/g'; }

e2e_log() { echo "[$E2E_NAME] $*" >&2; }
e2e_fail() { echo "[$E2E_NAME] FAIL: $*" >&2; exit 1; }

# The game goes first and is waited for, so it never outlives its X server. A script with
# a trap of its own sets E2E_RC=$? first in it, so the run's status is known here.
e2e_cleanup() {
  local rc=${E2E_RC:-$?} i
  if [ -n "$E2E_GAME_PID" ]; then
    kill "$E2E_GAME_PID" 2>/dev/null || true
    for i in $(seq 1 40); do kill -0 "$E2E_GAME_PID" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$E2E_GAME_PID" 2>/dev/null || true
  fi
  [ -n "$E2E_XVFB_PID" ] && kill "$E2E_XVFB_PID" 2>/dev/null || true
  [ -n "$E2E_PAREC_PID" ] && kill "$E2E_PAREC_PID" 2>/dev/null || true
  [ -n "$E2E_PULSE_PID" ] && kill "$E2E_PULSE_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "$E2E_PULSE_RUN" ] && rm -rf "$E2E_PULSE_RUN" || true
  if [ "$rc" -eq 0 ]; then
    # Another run's passing folder may get there first; either is as good.
    rm -rf "$E2E_LAST" && mv -T "$E2E_OUT" "$E2E_LAST" 2>/dev/null || rm -rf "$E2E_OUT"
  else
    echo "[$E2E_NAME] its files are kept in $E2E_OUT" >&2
  fi
}
trap 'E2E_RC=$?; e2e_cleanup' EXIT

# Starts a private Xvfb (tools/xvfb.sh), larger than any window the tests make; exports
# DISPLAY.
# shellcheck source=tools/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/xvfb.sh"
e2e_start_xvfb() {
  xvfb_start "${1:-2560}" "${2:-1600}" "$E2E_OUT" || e2e_fail "no Xvfb could be started"
  E2E_XVFB_PID=$XVFB_PID
}

# Waits up to $2 seconds for a window whose name matches $1 to be mapped; prints its id.
e2e_wait_window() {
  local name=$1 secs=${2:-10} i id
  for i in $(seq 1 $((secs * 20))); do
    id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.05
  done
  return 1
}

# Starts the program (extra environment as arguments: VAR=value ...) and runs the waiter
# $1, a function that succeeds once what the test waits for is up. SDL's first connection
# to a fresh server now and then fails, so a start whose waiter fails is retried once.
# Call it directly, not in $(...), so this shell owns the game process.
e2e_start_until() {
  local waiter=$1 attempt
  shift
  for attempt in 1 2; do
    e2e_launch "$@"
    if "$waiter"; then return 0; fi
    kill "$E2E_GAME_PID" 2>/dev/null || true
    wait "$E2E_GAME_PID" 2>/dev/null || true
    E2E_GAME_PID=""
  done
  cat "$E2E_OUT/game.err" >&2 || true
  return 1
}

e2e_await_main_window() { E2E_WIN=$(e2e_main_window); }

# Starts the program and sets E2E_WIN to its main window's id.
e2e_start_game() {
  e2e_start_until e2e_await_main_window "$@" || e2e_fail "the main window did not appear"
}

# The usual start of a test: a 2560 x 1600 screen, the program up past its splash, its
# main window focused; sets win (and E2E_WIN) and WX WY WW WH.
e2e_open_main_window() {
  e2e_start_xvfb 2560 1600
  e2e_start_game "$@"
  win=$E2E_WIN
  e2e_focus "$win"
  e2e_geometry "$win"
}

# A file's path as the program takes it on its command line: under wine by the drive Z:,
# which is the Linux root.
e2e_file_arg() { case $E2E_PROFILE in wine) printf 'Z:%s' "$1" ;; *) printf '%s' "$1" ;; esac; }

# The keys the game read at each poll of recording $1, one number (Poll* bits) a line:
# the last byte of each 9-byte frame after the 36-byte header.
e2e_recorded_keys() { od -An -v -tu1 -j36 -w9 "$1" | awk '{ print $9 }'; }
# The frames recording $1 counts so far (0 before its first write). The game writes the
# count about once a second, after the frames it covers.
e2e_recorded_count() { local n; n=$(od -An -tu4 -j32 -N4 "$1" 2>/dev/null | tr -d ' '); echo "${n:-0}"; }

# The program's next starts record the game into file $1 (E2E_REC), from its first poll;
# e2e_await_press then follows the recording press by press.
e2e_record() {
  e2e_follow_recording "$1"
  rm -f "$E2E_REC"
  E2E_ARGS=(--record "$(e2e_file_arg "$E2E_REC")")
}
# e2e_await_press follows recording $1 from its first poll, for a test that gives the
# game its --record itself (a name of its own making).
e2e_follow_recording() {
  E2E_REC=$1
  E2E_REC_POLL=0
  E2E_REC_KEYS=0
}

# True once the recording, as written so far (at least once a second of play), holds a
# poll after the last press's that read keys, other than that press's (still held); that
# poll becomes the last press.
e2e_recorded_press() {
  local found
  found=$(e2e_recorded_keys "$E2E_REC" 2>/dev/null |
    awk -v from="$E2E_REC_POLL" -v last="$E2E_REC_KEYS" \
      'NR > from && $1 != 0 && $1 != last { print NR, $1; exit }')
  [ -n "$found" ] && read -r E2E_REC_POLL E2E_REC_KEYS <<<"$found"
}

# Waits up to 60 s for the game to read the next press, and fails unless that poll read
# the Poll bits $1, for the press named $2. Waiting for each press before the next keeps
# every press in polls of its own.
e2e_await_press() {
  e2e_until 60 e2e_recorded_press || e2e_fail "no poll read $2 in 60 s"
  [ "$E2E_REC_KEYS" -eq "$1" ] || e2e_fail "$2 was read as keys $E2E_REC_KEYS, want $1"
}

# The keys of the recording as the presses they came from: each run of equal non-zero
# polls once, space-separated (polls "0 16 16 0 1 2 2 0" give "16 1 2").
e2e_recorded_presses() {
  e2e_recorded_keys "$E2E_REC" | awk '$1 != last && $1 != 0 { printf "%s%s", sep, $1; sep = " " } { last = $1 } END { print "" }'
}

# Starts the program without waiting for any window (for splash tests).
e2e_launch() {
  env "${E2E_ENV[@]}" "$@" "${E2E_RUN[@]}" "$E2E_EXE" "${E2E_ARGS[@]}" >"$E2E_OUT/game.out" 2>"$E2E_OUT/game.err" &
  E2E_GAME_PID=$!
}

# Waits up to 15 s (20 under wine) for the main window; prints its id. Natively the
# splash is closed with a click whenever one is up (any other visible window of the
# game): a click that comes too late lands on the main window, which takes none, where
# Enter, still down when the main window came up on a busy machine, began a game there.
# Under wine the splash is left to its timer.
e2e_main_window() {
  local i id other
  for i in $(seq 1 "$(e2e_pick 150 200)"); do
    id=$(xdotool search --onlyvisible --name "^$(e2e_regex "$E2E_CAPTION")\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    if [ "$E2E_PROFILE" = native ] && [ $((i % 10)) -eq 5 ]; then
      other=$(xdotool search --onlyvisible --pid "$E2E_GAME_PID" 2>/dev/null | head -n 1 || true)
      if [ -n "$other" ] && [ "$(xdotool getwindowname "$other" 2>/dev/null)" != "$E2E_CAPTION" ]; then
        xdotool mousemove --window "$other" 20 20 click 1 2>/dev/null || true
      fi
    fi
    kill -0 "$E2E_GAME_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# True while the X server gives window $1 the keyboard focus.
e2e_has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(($1))" ]; }

# Gives window $1 the keyboard focus and waits up to 10 s until the server says it has
# it. The game hears of it in its event queue before any key sent afterwards.
e2e_focus() {
  xdotool windowfocus "$1" 2>/dev/null || true
  e2e_until 10 e2e_has_focus "$1" || e2e_fail "window $1 did not get the keyboard focus"
}

# Key presses go through XTEST (no --window), as a real keyboard would. The game polls
# its keys once a frame, so a press is held for 0.1 s like a finger's, never released
# within the same event pump.
e2e_key() {
  local k
  for k in "$@"; do xdotool keydown "$k"; sleep 0.1; xdotool keyup "$k"; done
}
e2e_keydown() { xdotool keydown "$@"; }
e2e_keyup() { xdotool keyup "$@"; }

# Runs CHECK (a command and its arguments) until it succeeds, for up to SECS seconds by
# the clock, and is false when it never did: for a state the game reaches in its own
# time, which a busy machine reaches later.
# Usage: e2e_until SECS CHECK...
e2e_until() {
  local end
  end=$(( ${EPOCHREALTIME/[.,]/} + $1 * 1000000 ))
  shift
  until "$@"; do
    [ "${EPOCHREALTIME/[.,]/}" -lt "$end" ] || return 1
    sleep 0.05
  done
}

# Client-area geometry of a window: sets WX WY WW WH.
e2e_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^X=/WX=/p;s/^Y=/WY=/p;s/^WIDTH=/WW=/p;s/^HEIGHT=/WH=/p')"
}

# Screenshot of the whole screen into $1 (PNG).
e2e_shot() { xwd -root -silent | convert xwd:- "$1"; }

# Colour of pixel (x, y) of a PNG as "r g b".
e2e_pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}

# True when pixel (x, y) of PNG $1 is within tolerance $7 (default 8) of colour r g b.
# Usage: e2e_pixel_near shot.png x y r g b [tol]
e2e_pixel_near() {
  local r g b tol=${7:-8}
  read -r r g b <<<"$(e2e_pixel "$1" "$2" "$3")"
  local d
  for d in $((r - $4)) $((g - $5)) $((b - $6)); do
    [ "${d#-}" -le "$tol" ] || { e2e_log "pixel ($2,$3) is $r $g $b, want $4 $5 $6"; return 1; }
  done
}

# Waits up to $1 seconds for the game process to exit and sets E2E_RC to its status;
# false when it is still running. Call it directly, not in $(...): only this shell can
# collect the status of its own child.
e2e_wait_exit() {
  local secs=${1:-5} i
  E2E_RC=""
  for i in $(seq 1 $((secs * 20))); do
    if ! kill -0 "$E2E_GAME_PID" 2>/dev/null; then
      E2E_RC=0
      wait "$E2E_GAME_PID" || E2E_RC=$?
      E2E_GAME_PID=""
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# Esc in the focused main window ends the program with status 0 within $1 seconds
# (default 2); logs how long it took.
e2e_quit() {
  local secs=${1:-2} t0 t1
  t0=$(date +%s%N)
  e2e_key Escape
  e2e_wait_exit "$secs" || e2e_fail "still running $secs s after Esc"
  t1=$(date +%s%N)
  [ "$E2E_RC" -eq 0 ] || e2e_fail "exit status $E2E_RC after Esc"
  e2e_log "exit took $(((t1 - t0) / 1000000)) ms after Esc"
}

# True when some pixel within radius $7 (default 1) of (x, y) in PNG $1 is within
# tolerance $8 (default 24) of colour r g b. Lines may land a pixel either side of the
# ideal position, so line probes look at a small neighbourhood.
# Usage: e2e_colour_near shot.png x y r g b [radius] [tol]
e2e_colour_near() {
  local f=$1 x=$2 y=$3 r=$4 g=$5 b=$6 rad=${7:-1} tol=${8:-24}
  local size=$((2 * rad + 1))
  convert "$f" -crop "${size}x${size}+$((x - rad))+$((y - rad))" +repage -depth 8 txt:- |
    awk -v r="$r" -v g="$g" -v b="$b" -v t="$tol" -F'[(),]' '
      NR > 1 { dr = $3 - r; dg = $4 - g; db = $5 - b
               if (dr < 0) dr = -dr; if (dg < 0) dg = -dg; if (db < 0) db = -db
               if (dr <= t && dg <= t && db <= t) found = 1 }
      END { exit found ? 0 : 1 }'
}

# The game's geometry, printed by the game's own code (tests/e2e/geometry.cpp), built beside
# the program and run as the program is (wine prints CRLF line ends; the answers are read
# as words).
E2E_GEOMETRY=${KALVERN_GEOMETRY:-$(dirname "$E2E_EXE")/kalvern_geometry$E2E_EXE_SUFFIX}
[ -f "$E2E_GEOMETRY" ] || e2e_fail "no geometry tool at $E2E_GEOMETRY"
e2e_run_geometry() { "${E2E_RUN[@]}" "$E2E_GEOMETRY" "$@" | tr -d '\r'; }
e2e_geometry_tool() { e2e_run_geometry "$@" || e2e_fail "kalvern_geometry $*"; }

# The main window's caption, as the game builds it.
E2E_CAPTION=$(e2e_run_geometry caption)

# Screen position of a probe on a window whose client area is at (WX, WY), WW x WH, with
# the frame placed in it as presentation places it: prints "x y".
# Usage: e2e_probe WHAT LEVEL ARGS...; WHAT is rim, lane, spike, edge, radial, marked or
# ship (see tests/e2e/geometry.cpp), e.g. e2e_probe spike 1 4, e2e_probe marked 1 8 0; or
# e2e_probe text NAME [COUNT] INDEX U V for a point of a HUD text's glyph cell.
e2e_probe() { e2e_geometry_tool --window "$WW" "$WH" --at "$WX" "$WY" "$@"; }

# The frame's place in a client of W x H: prints "scale ox oy left top right bottom".
e2e_frame_place() { e2e_geometry_tool frame "$1" "$2"; }

# Canvas position of a tube point: prints "x y" rounded to whole pixels, for the window
# client at (ox, oy) with the given scale.
# Usage: e2e_tube_point shape index z [ox oy scale]; shape 0 is the ellipse of level 1
# (shape s is level s + 1), "lane" variants give the middle of a lane.
e2e_tube_point() {
  local level=$(($1 + 1)) what=rim index=$2
  if [ "${index#lane}" != "$index" ]; then what=lane; index=${index#lane}; fi
  e2e_geometry_tool --origin "${4:-0}" "${5:-0}" --scale "${6:-1}" "$what" "$level" "$index" "$3"
}

# Waits up to $2 seconds (default 10) for the title screen in the main window E2E_WIN
# (its geometry in WX WY WW WH, a 1024 x 768 client), a spike along every fourth lane,
# and leaves its screenshot in $1.
e2e_title_shown() {
  local lane x y
  e2e_shot "$1"
  for lane in 0 4 8 12; do
    read -r x y <<<"$(e2e_tube_point 0 "lane$lane" 0.5 "$WX" "$WY")"
    e2e_colour_near "$1" "$x" "$y" 80 255 110 1 || return 1
  done
}
e2e_await_title() {
  e2e_until "${2:-10}" e2e_title_shown "$1" || e2e_fail "no title screen: no spike along the lanes"
}

# Records the sound the program plays into $1 for every later start, as the program
# hands it over, sample for sample (a sound server may drop late samples; see
# e2e_start_pulse); e2e_samples reads it. Natively SDL's disk driver writes the stream as
# raw samples, at the stream's own pace; under wine, winmm plays into ALSA's file plugin,
# a WAV file, through a null device that does not keep real time (the file holds the
# stream, not its timing). No sound server is found meanwhile: wine would prefer one.
e2e_record_audio() {
  E2E_AUDIO=$1
  E2E_AUDIO_HEADER=$(e2e_pick 0 44)
  rm -f "$E2E_AUDIO"
  E2E_ENV+=(PULSE_SERVER="unix:$E2E_OUT/no-sound-server")
  case $E2E_PROFILE in
    native) E2E_ENV+=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_AUDIO") ;;
    wine)
      printf 'pcm.!default { type file; slave.pcm "null"; file "%s"; format "wav" }\n' "$E2E_AUDIO" \
        >"$HOME/.asoundrc"
      ;;
  esac
}

# The recorded samples (signed 16-bit mono), one per line; after the WAV file's 44-byte
# header where wine's ALSA file plugin wrote them.
e2e_samples() { od -An -v -td2 -w2 -j"$E2E_AUDIO_HEADER" "$E2E_AUDIO" | tr -d ' '; }

# A sound server of the test's own: PulseAudio with one null sink, "kalvern", in the
# stream's format (22 050 Hz, mono, 16-bit), so that its monitor hears the program's
# samples as they were played, unchanged, and at the pace the server plays them. A
# stream that runs dry (a busy machine) is played on in silence and the samples that
# come late are dropped, as a player would hear it: the monitor holds the stream exactly
# only while the program kept up (e2e_pulse_underruns). Its socket and runtime folder are
# in a short temporary folder (a socket's path has at most 107 bytes), its log in
# $E2E_OUT/pulse; it loads nothing else, and it is ended by its process id
# (E2E_PULSE_PID). Every later start of the program plays into it: SDL through its
# PulseAudio driver, wine through winepulse, which wine prefers to ALSA wherever a server
# answers.
e2e_start_pulse() {
  local dir=$E2E_OUT/pulse run
  rm -rf "$dir"
  mkdir -p "$dir"
  run=$(mktemp -d "${TMPDIR:-/tmp}/kalvern-pulse.XXXXXX")
  E2E_PULSE_RUN=$run
  # No client may start a server of its own, should this one be gone.
  printf 'autospawn = no\n' >"$dir/client.conf"
  export PULSE_SERVER=unix:$run/native PULSE_CLIENTCONFIG=$dir/client.conf
  # Without a display it starts no D-Bus session either.
  env -u DISPLAY XDG_RUNTIME_DIR="$run" PULSE_RUNTIME_PATH="$run" PULSE_STATE_PATH="$dir/state" \
    HOME="$dir" pulseaudio -n --daemonize=no --use-pid-file=no --exit-idle-time=-1 \
    --log-target=file:"$dir/pulse.log" --log-level=debug \
    -L "module-native-protocol-unix socket=$run/native auth-anonymous=1" \
    -L "module-null-sink sink_name=kalvern rate=22050 channels=1 format=s16le" &
  E2E_PULSE_PID=$!
  e2e_until 10 pactl info >/dev/null 2>&1 || { cat "$dir/pulse.log" >&2; e2e_fail "the sound server did not start"; }
  E2E_ENV+=(PULSE_SERVER="$PULSE_SERVER" PULSE_CLIENTCONFIG="$PULSE_CLIENTCONFIG")
  [ "$E2E_PROFILE" = native ] && E2E_ENV+=(SDL_AUDIODRIVER=pulseaudio)
  return 0
}

# Kills the sound server (SIGKILL: it dies, it does not shut down) and waits for it.
e2e_kill_pulse() {
  kill -9 "$E2E_PULSE_PID" 2>/dev/null || true
  wait "$E2E_PULSE_PID" 2>/dev/null || true
  E2E_PULSE_PID=""
}

# Records the sink's monitor into $1 (raw samples) from now on, 10 ms at a time, so the
# file's length says how much of the stream the server has played; e2e_samples reads it.
# Returns once the recording runs.
e2e_record_monitor() {
  E2E_AUDIO=$1
  E2E_AUDIO_HEADER=0
  rm -f "$E2E_AUDIO"
  parec -d kalvern.monitor --format=s16le --rate=22050 --channels=1 --raw --latency-msec=10 "$E2E_AUDIO" &
  E2E_PAREC_PID=$!
  e2e_until 10 test -s "$E2E_AUDIO" || e2e_fail "the sink's monitor records nothing"
}

# The number of samples recorded so far.
e2e_recorded() { echo $(( $(stat -c %s "$E2E_AUDIO") / 2 )); }

# How often a stream on the server ran dry so far (the server's log says each time).
e2e_pulse_underruns() { grep -c 'Implicit underrun' "$E2E_OUT/pulse/pulse.log" || true; }

# The program's streams on the sound server, one line each (none: empty).
e2e_pulse_streams() { pactl list short sink-inputs 2>/dev/null; }
# True while a stream plays on the server.
e2e_pulse_playing() { [ -n "$(e2e_pulse_streams)" ]; }
