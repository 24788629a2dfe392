#!/bin/sh
# A program at a console under Wine, which makes a pseudo-terminal (here
# the one of `script`) a Windows console: Ctrl+C at a prompt ends it as the
# system ends a console program on Ctrl+C, STATUS_CONTROL_C_EXIT
# (0xC000013A, of which the Linux parent sees the low byte, 0x3A = 58), and
# not with the status of a normal end.
# Usage: check_console.sh WINE64 BUILD_DIR
wine=$1 build=$2
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkfifo "$work/typed" || exit 1
script -qec "'$wine' '$build/pairdown/pairdown.exe'" /dev/null <"$work/typed" >"$work/screen" &
session=$!
exec 3>"$work/typed"
# The prompt first: Ctrl+C at a read, not before the program runs.
waited=0
until grep -q "a =" "$work/screen" 2>/dev/null; do
  [ $waited -lt 200 ] || { echo "FAIL: no prompt within 20 s"; kill $session; exit 1; }
  sleep 0.1; waited=$((waited + 1))
done
printf '\003' >&3
wait $session
status=$?
exec 3>&-
if [ $status -ne 58 ]; then
  echo "FAIL: Ctrl+C at the prompt ended pairdown with status $status, not 58 (0xC000013A)"
  cat -v "$work/screen"
  exit 1
fi
