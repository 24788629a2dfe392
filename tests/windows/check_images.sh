#!/bin/sh
# The Windows images as a user meets them. Each .exe is randomisable
# (dynamic base, high-entropy addresses), terminal-server aware and asks for
# Windows 8 (6.2) in its header, and carries the stack protector's check
# (__stack_chk_fail, the layer's own); and a report still names routine,
# line and file when the .exe is loaded anywhere, from a folder whose name
# is outside the ANSI code page and from a path longer than 260 characters,
# also named by the device prefix.
# Usage: check_images.sh OBJDUMP WINE64 BUILD_DIR SOURCE_DIR
objdump=$1 wine=$2 build=$3 source=$4
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for program in quadrel/quadrel guesswell/guesswell divsweep/divsweep pairdown/pairdown \
               console/tests/exception_probe; do
  header=$("$objdump" -p "$build/$program.exe") || { fail "$program.exe: no header"; continue; }
  for wanted in DYNAMIC_BASE HIGH_ENTROPY_VA TERMINAL_SERVICE_AWARE "MajorSubsystemVersion	6" \
                "MinorSubsystemVersion	2" "MajorOSystemVersion	6" "MinorOSystemVersion	2"; do
    printf '%s\n' "$header" | grep -q "$wanted" || fail "$program.exe: no '$wanted' in its header"
  done
  "$objdump" -t "$build/$program.exe" | grep -q ' __stack_chk_fail$' ||
    fail "$program.exe: no stack protector (__stack_chk_fail is not linked)"
done

# An overflow in the probe's multiply, called from its main routine.
probe_line=$(grep -n "probe: multiply" "$source/console/tests/exception_probe.cpp" | cut -d: -f1)
# The probe copied into FOLDER, started by its path or by the path given.
report_from() {
  folder=$1
  rm -rf "$folder" && mkdir -p "$folder" && cp "$build/console/tests/exception_probe.exe" "$folder/" ||
    { fail "cannot make $folder"; return; }
  started=${2:-$folder/exception_probe.exe}
  report=$(printf '2\n1e300\n1e300\n' | "$wine" "$started" 2>&1 >/dev/null)
  printf '%s\n' "$report" |
    grep -q "^  \$[0-9A-F]\{16\}  multiply,  line $probe_line of .*exception_probe\.cpp.$" ||
    fail "from $folder the report's first frame line names no routine, line and file:
$report"
  printf '%s\n' "$report" | grep -q "^  \$[0-9A-F]\{16\}  main,  line [0-9]* of " ||
    fail "from $folder no frame line names main:
$report"
}
places="$build/image-folders"
report_from "$places/Проба €"
long="$places/long"
while [ ${#long} -lt 300 ]; do long="$long/a-folder-name-of-some-length"; done
report_from "$long"
# The long one by the device prefix, as Windows may name it (\\.\Z:\...;
# Wine gives the program the plain drive path, so the layer's own test
# opens such a path itself).
report_from "$long" "\\\\.\\Z:$(printf '%s' "$long" | tr / '\\')\\exception_probe.exe"
[ -n "$KEEP" ] || rm -rf "$places"
exit $failed
