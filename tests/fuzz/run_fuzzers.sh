#!/bin/bash
# run_fuzzers.sh BUILD_DIR SECONDS: runs every fuzz target for SECONDS over
# its kept corpus (the inputs that once found faults stay there as
# regression cases). New inputs go to a scratch folder, not the repository.
set -euo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in "$build"/tests/fuzz/fuzz_*; do
  name=${target##*/fuzz_}
  mkdir -p "$scratch/$name"
  echo "fuzzing $name for $seconds s"
  "$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 \
    -artifact_prefix="$scratch/" "$scratch/$name" "$here/corpus/$name" 2>"$scratch/$name.log" ||
    { tail -40 "$scratch/$name.log"; ls "$scratch"/crash-* 2>/dev/null | while read -r crash; do
        echo "crash input:"; od -c "$crash" | head; done; exit 1; }
  grep -E '^#[0-9]+.*DONE' "$scratch/$name.log" || tail -2 "$scratch/$name.log"
done
