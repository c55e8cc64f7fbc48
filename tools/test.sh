#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: each stage in
# tools/stages/ (NN-name.sh, in the order of NN), timed here. Stop at the first failure.
#
# A stage is one file, and adding the file adds it to the run. Its header says, one line
# per phase, how the phase fits in (PHASE is the argument the script takes for it):
#
#   # ci: PHASE STEP [after=install] [jobs=N/D] [lane=NAME] [cpus=K]
#
#   install  what the stage needs and nothing else; the installs run one after the other
#            (one package manager at a time), from the start.
#   build    the builds run side by side from the start, each with KALVERN_JOBS = N/D of
#            the processors (2 at least; all of them without jobs=); after=install waits
#            for every install.
#   unit     once every build is done: one at a time, in stage order, each on every
#            processor as it would have them alone.
#   e2e      once every unit phase is done: in lanes side by side, the phases of one lane
#            one after the other in stage order. A lane with cpus=K (on one of its phases)
#            has the first K processors to itself on 12 or more, the other lanes the rest;
#            on fewer it runs alone after the others.
#   check    once every build is done, beside the rest.
#
# The parts share build-ci/: each one's output goes to its log there (STEP-NN.log),
# printed whole when the part ends, and STEP-NN.passed appears there when it passed
# (KALVERN_CI_PASSED names the folder for a stage that waits on another's part); the
# first failure stops the rest and its log is printed last. With 4 processors or fewer,
# or KALVERN_SERIAL=1, the stages run one after the other instead, each whole (a stage
# script with no argument does all of it).
#
# KALVERN_TEST_LOAD=N keeps N busy processes on each processor beside the tests
# (tools/stages/load.sh), as a slow machine would run them. KALVERN_CI_PLAN=1 prints the
# parts, what each waits for and its command, and runs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
total_start=$(date +%s)
source tools/stages/load.sh
# The installers ask apt for its package lists once in this run, not once each.
mkdir -p build-ci
KALVERN_APT_UPDATED=$PWD/build-ci/apt-updated
rm -f "$KALVERN_APT_UPDATED"
export KALVERN_APT_UPDATED
./tools/install-deps.sh
echo "=== installed the base packages in $(( $(date +%s) - total_start )) s"

stages=(tools/stages/[0-9]*.sh)
cores=$(nproc)
if [ "$cores" -le 4 ] || [ -n "${KALVERN_SERIAL:-}" ]; then
  for stage in "${stages[@]}"; do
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
export KALVERN_CI_PASSED=$logs
# Every part in a process group of its own, so that a failure can end the others whole.
set -m

# The processors this run may use, by number.
read -ra cpus <<<"$(allowed_cpus | tr '\n' ' ')"

# The parts, from the stages' headers.
declare -A cmd after step_of stage_of lane_of jobs_of pid_of start_of seconds_of lane_cpus
order=()
installs=() builds=() units=() e2es=() checks=() lanes=()
for stage in "${stages[@]}"; do
  id=$(basename "$stage" .sh); id=${id%%-*}
  found=0
  while read -r _ _ phase step opts; do
    found=1
    t=$step-$id
    [ -z "${cmd[$t]:-}" ] || { echo "test.sh: $stage declares two $step phases" >&2; exit 1; }
    cmd[$t]="bash $stage $phase" step_of[$t]=$step stage_of[$t]=$(basename "$stage" .sh) after[$t]=""
    jobs_of[$t]="" lane_of[$t]=""
    for opt in $opts; do
      case $opt in
        after=install) after[$t]=install ;;
        jobs=*/*) n=${opt#jobs=}; jobs_of[$t]=$(( cores * ${n%/*} / ${n#*/} )) ;;
        lane=*) lane_of[$t]=${opt#lane=} ;;
        cpus=*) lane_cpus[${lane_of[$t]:?test.sh: $stage: cpus= needs lane= before it}]=${opt#cpus=} ;;
        *) echo "test.sh: $stage: unknown option '$opt' of its $phase phase" >&2; exit 1 ;;
      esac
    done
    case $step in
      install) installs+=("$t") ;;
      build) builds+=("$t") ;;
      unit) units+=("$t") ;;
      e2e) e2es+=("$t")
        [ -n "${lane_of[$t]}" ] || { echo "test.sh: $stage: its e2e phase has no lane=" >&2; exit 1; } ;;
      check) checks+=("$t") ;;
      *) echo "test.sh: $stage: unknown step '$step' of its $phase phase" >&2; exit 1 ;;
    esac
    order+=("$t")
  done < <(grep -E '^# ci: ' "$stage")
  [ $found -eq 1 ] || { echo "test.sh: $stage has no '# ci:' header line" >&2; exit 1; }
done

# The order between them.
prev=""
for t in "${installs[@]}"; do after[$t]=$prev; prev=$t; done
for t in "${builds[@]}"; do
  [ "${after[$t]}" = install ] && after[$t]="${installs[*]}"
  j=${jobs_of[$t]:-$cores}; [ "$j" -ge 2 ] || j=2
  cmd[$t]="env KALVERN_JOBS=$j ${cmd[$t]}"
done
prev="${builds[*]}"
for t in "${units[@]}"; do after[$t]=$prev; prev=$t; done
for t in "${checks[@]}"; do after[$t]="${builds[*]}"; done
units_done=$prev
for t in "${e2es[@]}"; do
  l=${lane_of[$t]}
  [[ " ${lanes[*]} " == *" $l "* ]] || lanes+=("$l")
done
own=0
for l in "${lanes[@]}"; do [ -z "${lane_cpus[$l]:-}" ] || own=$(( own + lane_cpus[$l] )); done
declare -A lane_last
pinned_from=0
for l in "${lanes[@]}"; do
  prev=$units_done pin=""
  k=${lane_cpus[$l]:-}
  if [ -n "$k" ] && [ "$cores" -ge 12 ]; then
    pin=$(IFS=,; echo "${cpus[*]:$pinned_from:$k}"); pinned_from=$(( pinned_from + k ))
  elif [ -z "$k" ] && [ "$cores" -ge 12 ] && [ $own -gt 0 ]; then
    pin=$(IFS=,; echo "${cpus[*]:$own}")
  fi
  for t in "${e2es[@]}"; do
    [ "${lane_of[$t]}" = "$l" ] || continue
    after[$t]=$prev prev=$t
    [ -z "$pin" ] || cmd[$t]="taskset -c $pin ${cmd[$t]}"
  done
  lane_last[$l]=$prev
done
# A lane that wants processors of its own and cannot have them waits for all the others.
if [ "$cores" -lt 12 ]; then
  for l in "${lanes[@]}"; do
    [ -n "${lane_cpus[$l]:-}" ] || continue
    for t in "${e2es[@]}"; do
      [ "${lane_of[$t]}" = "$l" ] || continue
      for m in "${lanes[@]}"; do [ -n "${lane_cpus[$m]:-}" ] || after[$t]+=" ${lane_last[$m]}"; done
      break
    done
  done
fi

if [ -n "${KALVERN_CI_PLAN:-}" ]; then
  for t in "${order[@]}"; do printf '%-10s after [%s]: %s\n' "$t" "${after[$t]}" "${cmd[$t]}"; done
  exit 0
fi

declare -A state  # waiting, running, passed
for t in "${order[@]}"; do state[$t]=waiting; done
declare -A task_of_pid
failed=""

stop_all() {
  for p in "${!task_of_pid[@]}"; do kill -TERM -- "-$p" 2>/dev/null || true; done
  test_load_stop
  wait 2>/dev/null || true
}
# Ctrl-C reaches this shell alone (each part has a process group of its own): end them.
trap 'echo "=== interrupted"; stop_all; exit 130' INT TERM HUP

start_ready() {
  local t d ready
  for t in "${order[@]}"; do
    [ "${state[$t]}" = waiting ] || continue
    ready=1
    for d in ${after[$t]}; do [ "${state[$d]}" = passed ] || ready=0; done
    [ $ready -eq 1 ] || continue
    # The load runs beside the tests, from when the builds are done.
    case ${step_of[$t]} in unit|e2e|check) test_load_start ;; esac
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
  running=("${task_of_pid[@]}")
  stop_all
  for t in "${running[@]}"; do echo "=== $t stopped (its log: build-ci/$t.log)"; done
  echo "=== $failed: output"
  cat "$logs/$failed.log"
  echo "=== $failed FAILED after ${seconds_of[$failed]} s"
  exit 1
fi
test_load_stop

echo "=== stage times in seconds (the builds side by side, then the tests in lanes)"
for stage in "${stages[@]}"; do
  n=$(basename "$stage" .sh)
  b=0 x=0 parts=""
  for t in "${order[@]}"; do
    [ "${stage_of[$t]}" = "$n" ] || continue
    case ${step_of[$t]} in
      install) ;;
      build) b=${seconds_of[$t]} ;;
      *) x=$(( x + seconds_of[$t] )) parts+=" ${step_of[$t]} ${seconds_of[$t]}" ;;
    esac
  done
  printf '=== stage %-20s build %4d, tests %4d (%s), passed in %4d s\n' "$n" "$b" "$x" "${parts# }" $(( b + x ))
done
at() {  # at first|last STEP: when its first part started or its last ended, in s from the start
  local t s="" e
  for t in "${order[@]}"; do
    [ "${step_of[$t]}" = "$2" ] || continue
    if [ "$1" = first ]; then e=${start_of[$t]}; else e=$(( start_of[$t] + seconds_of[$t] )); fi
    if [ -z "$s" ] || { [ "$1" = first ] && [ "$e" -lt "$s" ]; } || { [ "$1" = last ] && [ "$e" -gt "$s" ]; }; then s=$e; fi
  done
  echo $(( ${s:-$total_start} - total_start ))
}
echo "=== installs done at $(at last install) s, builds at $(at last build) s, end-to-end tests from $(at first e2e) s"
echo "=== all stages passed in $(( $(date +%s) - total_start )) s (installs included)"
