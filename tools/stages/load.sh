# The load mode, sourced by tools/test.sh and the stages: KALVERN_TEST_LOAD=N keeps N busy
# processes on each processor this run may use, beside the tests, so that any test can be
# tried as a slow machine runs it.
#   test_load_start   starts them, unless N is unset or 0 or a caller has them running
#                     already; they end when the shell that called this ends, however it
#                     ends (they watch it), and after KALVERN_TEST_LOAD_SECONDS (3 hours)
#                     at most
#   test_load_stop    ends them now
#   allowed_cpus      the processors this shell may run on

test_load_pids=()

# The processors this shell may run on, by number, one per word.
allowed_cpus() {
  local range
  for range in $(taskset -cp $$ | sed 's/.*: //' | tr ',' ' '); do
    seq "${range%-*}" "${range#*-}"
  done
}

test_load_start() {
  local n=${KALVERN_TEST_LOAD:-0} cpu i cpus
  [[ "$n" =~ ^[0-9]+$ ]] || { echo "KALVERN_TEST_LOAD must be a number of processes, not '$n'" >&2; return 1; }
  [ "$n" -gt 0 ] && [ -z "${KALVERN_TEST_LOAD_OWNER:-}" ] || return 0
  read -ra cpus <<<"$(allowed_cpus | tr '\n' ' ')"
  # The owner is this shell: a stage killed outright still ends its load within moments.
  export KALVERN_TEST_LOAD_OWNER=$$
  local limit=${KALVERN_TEST_LOAD_SECONDS:-10800}
  for cpu in "${cpus[@]}"; do
    for ((i = 0; i < n; i++)); do
      taskset -c "$cpu" bash -c '
        end=$((SECONDS + $2))
        while kill -0 "$1" 2>/dev/null && [ $SECONDS -lt $end ]; do
          for ((j = 0; j < 20000; j++)); do :; done
        done' test-load "$$" "$limit" </dev/null >/dev/null 2>&1 &
      test_load_pids+=($!)
    done
  done
  echo "--- load: ${#test_load_pids[@]} busy processes, $n on each of ${#cpus[@]} processors"
}

test_load_stop() {
  [ ${#test_load_pids[@]} -gt 0 ] || return 0
  kill "${test_load_pids[@]}" 2>/dev/null || true
  wait "${test_load_pids[@]}" 2>/dev/null || true
  test_load_pids=()
  unset KALVERN_TEST_LOAD_OWNER
}
