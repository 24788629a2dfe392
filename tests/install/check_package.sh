#!/bin/bash
# check_package.sh BUILD_DIR "program;program;..."
# Builds the Debian package, has lintian judge it (no error, no warning),
# checks what it holds, and runs the programs unpacked from it on a bad
# entry: their reports must still name routine, line and file, as those of
# the programs in the build tree do.
set -euo pipefail
build=$(cd "$1" && pwd)
IFS=';' read -r -a programs <<<"$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

section_of() { case $1 in guesswell) echo 6 ;; *) echo 1 ;; esac; }
status_of() { case $1 in quadrel) echo 217 ;; *) echo 106 ;; esac; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/*.deb)

command -v lintian >/dev/null || { echo "FAIL: lintian is not installed"; exit 1; }
lintian_status=0
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || lintian_status=$?
# As root lintian says so on a line of its own; any tag line is a finding.
if [ "$lintian_status" -ne 0 ] || grep -q '^[EW]: ' "$work/lintian"; then
  fail "lintian (status $lintian_status): $(cat "$work/lintian")"
fi

name=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
contents=$(dpkg-deb -c "$deb")
for file in "usr/share/doc/$name/copyright" "usr/share/doc/$name/changelog.gz" \
            "usr/share/lintian/overrides/$name"; do
  grep -q " ./$file\$" <<<"$contents" || fail "package lacks /$file"
done
for program in "${programs[@]}"; do
  grep -q " ./usr/bin/$program\$" <<<"$contents" || fail "package lacks /usr/bin/$program"
  section=$(section_of "$program")
  grep -q " ./usr/share/man/man$section/$program.$section.gz\$" <<<"$contents" ||
    fail "package lacks the manual page of $program"
done

# The changelog speaks of the package's own version.
dpkg-deb -x "$deb" "$work/root"
head=$(gzip -dc "$work/root/usr/share/doc/$name/changelog.gz" | head -1)
[[ $head == "$name ($version) "* ]] || fail "changelog begins with: $head"

# A bad entry makes each program stop with its report; addresses differ
# from run to run, the rest must be what the tested build writes.
report() {
  local status=0
  printf 'x\n' | "$1" >/dev/null 2>"$work/err" || status=$?
  echo "exit status $status"
  sed -E 's/\$[0-9A-F]{16}/$ADDRESS/g' "$work/err"
}
for program in "${programs[@]}"; do
  installed=$(report "$work/root/usr/bin/$program")
  built=$(report "$build/$program/$program")
  grep -q "^exit status $(status_of "$program")\$" <<<"$installed" ||
    fail "$program from the package: $installed"
  grep -qE "^  \\\$ADDRESS  main,  line [1-9][0-9]* of $program/$program\\.cpp"$'\r'"\$" \
    <<<"$installed" || fail "$program from the package names no line of its own: $installed"
  [ "$installed" = "$built" ] ||
    fail "$program from the package reports otherwise than the build: $installed"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "package: $(basename "$deb") passes lintian; its ${#programs[@]} programs report their lines"
