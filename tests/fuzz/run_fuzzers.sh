#!/bin/bash
# run_fuzzers.sh BUILD_DIR SECONDS: runs every fuzz target for SECONDS over
# its kept corpus (the inputs that once found faults stay there as
# regression cases). New inputs go to a scratch folder, not the repository.
#
# Whatever a target writes on a failure (crash-, leak-, timeout-, oom-,
# slow-unit- files) stays under BUILD_DIR/fuzz-artifacts/RUN/TARGET/ with the
# target's log, and each such input is printed whole, so that the failure
# can be reproduced from the printed log alone. Every target runs even after
# one fails; the status is 1 when any failed.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run="$build/fuzz-artifacts/$(date -u +%Y%m%dT%H%M%SZ)-$$"

# Prints one input: its path and size, then its bytes, as one line of text
# when every byte is printable ASCII, else in hexadecimal.
show_input() {
  local file=$1 size
  size=$(wc -c <"$file")
  echo "input $file ($size bytes):"
  if [ "$(LC_ALL=C tr -d '\040-\176' <"$file" | wc -c)" -eq 0 ]; then
    printf 'text: [%s]\n' "$(cat "$file")"
  else
    echo "hex:"
    od -An -tx1 -v "$file"
  fi
}

failed=()
for target in "$build"/tests/fuzz/fuzz_*; do
  name=${target##*/fuzz_}
  log="$scratch/$name.log"
  artifacts="$run/$name"
  mkdir -p "$scratch/$name" "$artifacts"
  echo "fuzzing $name for $seconds s"
  if "$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 \
    -artifact_prefix="$artifacts/" "$scratch/$name" "$here/corpus/$name" 2>"$log"; then
    grep -E '^#[0-9]+.*DONE' "$log" || tail -2 "$log"
  else
    failed+=("$name")
    cp "$log" "$artifacts/fuzz.log"
    echo "fuzz_$name FAILED; its report, without the progress lines (whole log: $artifacts/fuzz.log):"
    grep -v '^#[0-9]' "$log" || true
    kept=0
    for input in "$artifacts"/*; do
      [ "${input##*/}" = fuzz.log ] && continue
      show_input "$input"
      echo "to reproduce: $target $input"
      kept=$((kept + 1))
    done
    [ "$kept" -gt 0 ] || echo "fuzz_$name wrote no input"
  fi
  # A folder left empty held nothing worth keeping; rmdir removes no file.
  rmdir "$artifacts" 2>/dev/null || true
done
rmdir "$run" "$build/fuzz-artifacts" 2>/dev/null || true
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}; their inputs are kept under $run"
  exit 1
fi
