#!/bin/sh
# A broken stack canary ends a program at once, as Windows' own runtimes end
# it: the short message on standard error, then the fast fail, status
# 0xC0000409 (STATUS_STACK_BUFFER_OVERRUN), no report and no handler. Each
# program waits for its first entry while a Windows parent
# (canary_breaker.cpp) changes its canary, then gets the entry: the routine
# that waited finds its canary broken as it returns.
# Usage: check_canary.sh OBJDUMP NM WINE64 BUILD_DIR CANARY_BREAKER
objdump=$1 nm=$2 wine=$3 build=$4 breaker=$5
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all
failed=0
fail() { echo "FAIL: $*"; failed=1; }

expected=$(printf 'status C0000409\n*** stack smashing detected ***: terminated\r\n_')
for program in quadrel guesswell divsweep pairdown; do
  image="$build/$program/$program.exe"
  guard=$("$nm" "$image" | awk '$3 == "__stack_chk_guard" { print $1 }')
  base=$("$objdump" -p "$image" | awk '$1 == "ImageBase" { print $2 }')
  [ -n "$guard" ] && [ -n "$base" ] || { fail "$program.exe: no canary or no image base"; continue; }
  offset=$(printf '%x' $((0x$guard - 0x$base)))
  windows_path="Z:$(printf '%s' "$image" | tr / '\\')"
  result=$("$wine" "$breaker" "$windows_path" "$offset"; printf _)
  [ "$result" = "$expected" ] ||
    fail "$program.exe with its canary broken:
$(printf '%s' "${result%_}" | od -c | head -20)"
done
exit $failed
