#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Each stage is a
# script in tools/stages/, run in the order of its file name; a stage installs what it
# needs itself (idempotently) and is timed here. Stop at the first failing stage.
#
# With more than 4 processors the stages run in two phases: first every stage's build
# side by side (each stage's script with "build", sharing the processors), then their
# tests: the unit tests one kind at a time, each on every processor, then the end-to-end
# tests of Linux (the package's after them), wine and Chromium, each in a lane of its own.
# Each part's output goes to its own log in build-ci/, printed whole when the part ends;
# the first failure stops the rest and its log is printed last. KALVERN_SERIAL=1 (or 4
# processors or fewer) runs one stage after the other, each whole, as written.
set -euo pipefail
cd "$(dirname "$0")/.."
total_start=$(date +%s)
# The installers ask apt for its package lists once in this run, not once each.
mkdir -p build-ci
KALVERN_APT_UPDATED=$PWD/build-ci/apt-updated
rm -f "$KALVERN_APT_UPDATED"
export KALVERN_APT_UPDATED
./tools/install-deps.sh
echo "=== installed the base packages in $(( $(date +%s) - total_start )) s"

cores=$(nproc)
if [ "$cores" -le 4 ] || [ -n "${KALVERN_SERIAL:-}" ]; then
  for stage in tools/stages/[0-9]*.sh; do
    name=$(basename "$stage" .sh)
    echo "=== stage $name"
    start=$(date +%s)
    if ! bash "$stage"; then
      echo "=== stage $name FAILED after $(( $(date +%s) - start )) s"
      exit 1
    fi
    echo "=== stage $name passed in $(( $(date +%s) - start )) s"
  done
  echo "=== all stages passed in $(( $(date +%s) - total_start )) s (installs included)"
  exit 0
fi

logs=$PWD/build-ci
find "$logs" -mindepth 1 ! -name apt-updated -delete
# Every part in a process group of its own, so that a failure can end the others whole.
set -m

declare -A cmd after pid_of start_of seconds_of
order=()
task() {  # task NAME "DEPENDENCIES" COMMAND...
  local name=$1
  cmd[$name]=$(printf '%q ' "${@:3}")
  after[$name]=$2
  order+=("$name")
}
stage() { echo tools/stages/$1-*.sh; }
# The processors this run may use, by number, split into the first 4 (wine's end-to-end
# tests) and the rest.
cpus=()
for range in $(taskset -cp $$ | sed 's/.*: //' | tr ',' ' '); do
  cpus+=($(seq "${range%-*}" "${range#*-}"))
done
wine_cpus=$(IFS=,; echo "${cpus[*]:0:4}")
rest_cpus=$(IFS=,; echo "${cpus[*]:4}")
pin_wine() { taskset -c "$wine_cpus" "$@"; }
pin_rest() { taskset -c "$rest_cpus" "$@"; }

# Builds: all of them share the processors (a build has serial parts: configuration,
# links, the web optimiser, the package's helpers, wine listing tests), about three
# compilers for each processor in all; the two largest take the most. More than that
# only made them slower here (201 s with 75 compilers, 176 s with 39).
jobs=$(( cores * 2 / 7 > 2 ? cores * 2 / 7 : 2 ))
big=$(( cores * 2 / 5 > 2 ? cores * 2 / 5 : 2 ))
task install "" bash -c './tools/install-windows-deps.sh && ./tools/install-web-deps.sh && bash tools/stages/35-*.sh install'
task build-10 "" env KALVERN_JOBS=$big bash "$(stage 10)" build
task build-20 "" env KALVERN_JOBS=$big bash "$(stage 20)" build
task build-30 "" env KALVERN_JOBS=$jobs bash "$(stage 30)" build
task build-35 "install" env KALVERN_JOBS=$jobs bash "$(stage 35)" build
task build-40 "install" env KALVERN_JOBS=$jobs bash "$(stage 40)" build
task build-50 "install" env KALVERN_JOBS=$jobs bash "$(stage 50)" build
# The second .deb is built once the first is there (build-35.passed appears then).
task build-60 "install" env KALVERN_JOBS=$cores KALVERN_DEB_FIRST_DONE="$logs/build-35.passed" \
  bash "$(stage 60)" build
builds="build-10 build-20 build-30 build-35 build-40 build-50 build-60"
# Tests, once every build is done. The unit tests one kind at a time, each on every
# processor as it had them alone (timer tests under wine and on SDL fail when a busy
# machine stalls a process for a period, and a wine test died before its first line
# with the sanitizers' tests beside it); then the end-to-end tests of Linux (the
# package's after them), wine (one at a time) and Chromium, each in a lane of its own.
task unit-40 "$builds" bash "$(stage 40)" unit
task test-20 "unit-40" bash "$(stage 20)" test
task test-30 "test-20" bash "$(stage 30)" test
task unit-10 "test-30" bash "$(stage 10)" unit
task unit-50 "unit-10" bash "$(stage 50)" unit
# Wine's end-to-end tests missed a 50 ms key press (e2e.wine.test_main_window) beside
# the unit tests and, twice in four runs, beside the other end-to-end tests: so they
# have 4 processors of their own, the other lanes the rest, on 12 processors or more, and
# run alone after the others on fewer.
task e2e-10 "unit-50" pin_rest bash "$(stage 10)" e2e
task test-35 "e2e-10" pin_rest bash "$(stage 35)" test
task e2e-50 "unit-50" pin_rest bash "$(stage 50)" e2e
if [ "$cores" -ge 12 ]; then
  task e2e-40 "unit-50" pin_wine bash "$(stage 40)" e2e
else
  task e2e-40 "test-35 e2e-50" bash "$(stage 40)" e2e
fi
task test-60 "$builds" bash "$(stage 60)" test

for stage in tools/stages/[0-9]*.sh; do
  id=$(basename "$stage" .sh); id=${id%%-*}
  [ -n "${cmd[build-$id]:-}" ] && [ -n "${cmd[test-$id]:-}${cmd[unit-$id]:-}" ] ||
    { echo "test.sh: $stage has no place in the order of the parts" >&2; exit 1; }
done

declare -A state  # waiting, running, passed
for t in "${order[@]}"; do state[$t]=waiting; done
declare -A task_of_pid
failed=""

start_ready() {
  local t d ready
  for t in "${order[@]}"; do
    [ "${state[$t]}" = waiting ] || continue
    ready=1
    for d in ${after[$t]}; do [ "${state[$d]}" = passed ] || ready=0; done
    [ $ready -eq 1 ] || continue
    state[$t]=running
    start_of[$t]=$(date +%s)
    echo "=== $t started ($(( start_of[$t] - total_start )) s)"
    eval "${cmd[$t]}" >"$logs/$t.log" 2>&1 </dev/null &
    pid_of[$t]=$!
    task_of_pid[$!]=$t
  done
}

start_ready
while [ -z "$failed" ] && [ ${#task_of_pid[@]} -gt 0 ]; do
  rc=0
  wait -n -p done_pid "${!task_of_pid[@]}" || rc=$?
  t=${task_of_pid[$done_pid]}
  unset "task_of_pid[$done_pid]"
  seconds_of[$t]=$(( $(date +%s) - start_of[$t] ))
  if [ $rc -ne 0 ]; then
    failed=$t
    break
  fi
  state[$t]=passed
  touch "$logs/$t.passed"
  echo "=== $t: output"
  cat "$logs/$t.log"
  echo "=== $t passed in ${seconds_of[$t]} s"
  start_ready
done

if [ -n "$failed" ]; then
  for p in "${!task_of_pid[@]}"; do kill -TERM -- "-$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  for p in "${!task_of_pid[@]}"; do echo "=== ${task_of_pid[$p]} stopped (its log: build-ci/${task_of_pid[$p]}.log)"; done
  echo "=== $failed: output"
  cat "$logs/$failed.log"
  echo "=== $failed FAILED after ${seconds_of[$failed]} s"
  exit 1
fi

echo "=== stage times in seconds (the builds side by side, then the tests in lanes)"
for stage in tools/stages/[0-9]*.sh; do
  n=$(basename "$stage" .sh)
  id=${n%%-*}
  b=${seconds_of[build-$id]:-0} x=0 parts=""
  for part in unit test e2e; do
    [ -n "${seconds_of[$part-$id]:-}" ] || continue
    x=$(( x + seconds_of[$part-$id] )) parts+=" $part ${seconds_of[$part-$id]}"
  done
  printf '=== stage %-20s build %4d, tests %4d (%s), passed in %4d s\n' "$n" "$b" "$x" "${parts# }" $(( b + x ))
done
echo "=== installs done at $(( start_of[build-35] - total_start )) s, builds at $(( start_of[unit-40] - total_start )) s, end-to-end tests from $(( start_of[e2e-40] - total_start )) s"
echo "=== all stages passed in $(( $(date +%s) - total_start )) s (installs included)"
