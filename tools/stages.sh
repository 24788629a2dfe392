# Sourced by a job (./check, .ci/run) that runs in stages: each stage runs
# under a banner with its name, its failure is recorded and the job goes on
# to the next one, and the summary at the end lists every stage and gives
# the exit status of the first that failed.
stage_lines=()
stage_failure=0

# stage NAME COMMAND [ARGUMENT...]: one stage. The command runs in a
# subshell that stops at its first failing step, as the job would have.
stage() {
  local name=$1 start=$SECONDS status
  shift
  printf '\n==== stage %s, started %s\n' "$name" "$(date -u '+%H:%M:%S UTC')"
  set +e
  (set -e; "$@")
  status=$?
  set -e
  local took=$((SECONDS - start)) verdict=passed
  if [ "$status" -ne 0 ]; then
    verdict="FAILED (status $status)"
    [ "$stage_failure" -ne 0 ] || stage_failure=$status
  fi
  printf '==== stage %s %s in %d s\n' "$name" "$verdict" "$took"
  stage_lines+=("$(printf '%-28s %-20s %6d s' "$name" "$verdict" "$took")")
}

# stages_summary JOB: the table of the stages; returns the first failure's
# status, 0 when all passed.
stages_summary() {
  printf '\n==== %s: summary of the stages\n' "$1"
  printf '  %s\n' "${stage_lines[@]}"
  if [ "$stage_failure" -eq 0 ]; then
    printf '==== %s: every stage passed\n' "$1"
  else
    printf '==== %s: FAILED, the first failing stage with status %d\n' "$1" "$stage_failure"
  fi
  return "$stage_failure"
}
