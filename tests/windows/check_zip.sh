#!/bin/bash
# check_zip.sh BUILD_DIR SOURCE_DIR WINE64
# Makes the zip, checks what it holds (programs, their .cmd, the texts with
# CR LF line ends, the licence of LICENSE and the notices of THIRD-PARTY), and runs each .cmd under Wine:
# a run that ends well goes without a pause, a failed one keeps its report
# on screen with a pause and keeps its exit status.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
wine=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work/package" >/dev/null)
zip=$(ls "$work"/package/*.zip)
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
top=$(ls -d "$work"/unpacked/*/)

expected_files="LICENSE.txt README.txt"
for program in divsweep guesswell pairdown quadrel; do
  expected_files="$expected_files $program.cmd $program.exe"
done
files=$(cd "$top" && ls | sort | tr '\n' ' ')
[ "$files" = "$expected_files " ] || fail "the zip holds: $files"

# Every line of the texts ends with CR LF: as many CR as LF, each CR right
# before an LF, and the last line ended too.
for text in LICENSE.txt README.txt divsweep.cmd guesswell.cmd pairdown.cmd quadrel.cmd; do
  [ -s "$top/$text" ] || { fail "no $text"; continue; }
  lines=$(wc -l <"$top/$text")
  returns=$(tr -cd '\r' <"$top/$text" | wc -c)
  ended=$(grep -c $'\r$' "$top/$text" || true)
  last=$(tail -c 2 "$top/$text" | od -An -tx1 | tr -d ' ')
  [ "$returns" -eq "$lines" ] && [ "$ended" -eq "$lines" ] && [ "$last" = 0d0a ] ||
    fail "$text does not end every line with CR LF"
done
cmp -s <({ cat "$source/LICENSE"; printf '\n\n'; cat "$source/THIRD-PARTY"; } | sed 's/$/\r/') \
       "$top/LICENSE.txt" || fail "LICENSE.txt is not LICENSE followed by THIRD-PARTY"

# run_cmd PROGRAM INPUT: the .cmd under Wine's cmd, from the folder of the zip.
run_cmd() {
  local status=0
  printf "$2" | (cd "$top" && "$wine" cmd /c "$1.cmd") >"$work/out" 2>"$work/err" || status=$?
  echo "$status"
}
dialogue_of() {
  case $1 in
    quadrel) printf '1\\n-3\\n2\\n\\n' ;;
    divsweep) printf '12\\n\\n' ;;
    pairdown) printf '12\\n18\\n\\n' ;;
    guesswell) printf '%s\\n' $(seq 1 100) ;;
  esac
}
for program in divsweep guesswell pairdown quadrel; do
  case $program in quadrel) bad=217 ;; *) bad=106 ;; esac
  status=$(run_cmd "$program" 'x\n\n')
  [ "$status" = "$bad" ] || fail "$program.cmd after a bad entry: status $status"
  grep -q "  main,  line [1-9][0-9]* of $program/$program.cpp" "$work/err" ||
    fail "$program.cmd: no report on standard error: $(cat "$work/err")"
  grep -q 'Press any key' "$work/out" || fail "$program.cmd did not pause after the error: $(cat "$work/out")"

  status=$(run_cmd "$program" "$(dialogue_of "$program")")
  [ "$status" = 0 ] || fail "$program.cmd on a good run: status $status"
  ! grep -q 'Press any key' "$work/out" || fail "$program.cmd paused after a good run"
  [ ! -s "$work/err" ] || fail "$program.cmd wrote on standard error: $(cat "$work/err")"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "zip: $(basename "$zip") holds the programs, their .cmd, README.txt and LICENSE.txt"
