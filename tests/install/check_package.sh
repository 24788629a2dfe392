#!/bin/bash
# check_package.sh BUILD_DIR SOURCE_DIR "program;program;..."
# Builds the Debian package, has lintian judge it (no error, no warning, no
# hardening tag), checks what it holds and says (description, dependencies,
# licence), that its programs are hardened, and runs them unpacked from it
# on a bad entry: their reports must still name routine, line and file, as
# those of the programs in the build tree do.
# RUN_PROGRAM, when set, is the command that runs a program of the build
# (the emulator of a cross build); TARGET_LIBRARY_DIR the folder of the
# libraries the programs link, when they are not this machine's.
set -euo pipefail
read -r -a run_program <<<"${RUN_PROGRAM:-}"
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
IFS=';' read -r -a programs <<<"$3"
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
# Nor, at the level of information, a tag on how the programs are built.
lintian -I "$deb" >"$work/lintian-info" 2>&1 || true
if grep -qE '^[EWI]: .*hardening' "$work/lintian-info"; then
  fail "lintian -I: $(grep hardening "$work/lintian-info")"
fi

# The description as packaging/description writes it, after the summary:
# an empty line becomes " .", every other line is indented by one blank.
expected_description=$(dpkg-deb -f "$deb" Description | head -1
                       sed 's/^$/./; s/^/ /' "$source/packaging/description")
[ "$(dpkg-deb -f "$deb" Description)" = "$expected_description" ] ||
  fail "the package's description is not packaging/description: $(dpkg-deb -f "$deb" Description)"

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

# The dependencies are those the programs link: what dpkg-shlibdeps finds
# for the programs as unpacked.
mkdir -p "$work/root/debian"
touch "$work/root/debian/control"
if [ -n "${TARGET_LIBRARY_DIR:-}" ]; then
  # The cross packages of the target's libraries name its architecture.
  architecture=$(dpkg-deb -f "$deb" Architecture)
  computed=$(cd "$work/root" && dpkg-shlibdeps -O -l"$TARGET_LIBRARY_DIR" usr/bin/* 2>/dev/null |
             sed "s/^shlibs:Depends=//; s/:$architecture//g")
else
  computed=$(cd "$work/root" && dpkg-shlibdeps -O usr/bin/* 2>/dev/null | sed 's/^shlibs:Depends=//')
fi
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$computed" ] && [ "$depends" = "$computed" ] ||
  fail "Depends: $depends, where the programs need: $computed"
# The programs reach the C library by its public interface alone, so that
# the package installs wherever a later C library does: a lower bound, no
# upper one (a private symbol would tie it to this very version).
[[ ", $depends," =~ ,\ libc6\ \(\>=\ 2\.[0-9]+\), ]] && ! grep -qE '<<|<=|>>|\(= ' <<<"$depends" ||
  fail "Depends binds the package to one C library: $depends"
# Its lower bound is what the programs' symbols need: the newest version
# of the C library that one of them names (a program built against a newer
# C library, or a runtime linked in from one, names newer versions, and the
# package then installs only where that library is). The cross packages of
# the target's C library give their own version as the bound.
needed_version=$(for program in "${programs[@]}"; do
                   readelf --dyn-syms -W "$work/root/usr/bin/$program" |
                     sed -n 's/.*@GLIBC_\([0-9][0-9.]*\)\( .*\)\{0,1\}$/\1/p'
                 done | sort -uV | tail -1)
bound=$(sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p' <<<"$depends")
if [ -z "${TARGET_LIBRARY_DIR:-}" ]; then
  [ -n "$needed_version" ] && [ "$bound" = "$needed_version" ] ||
    fail "Depends asks for libc6 $bound, where the programs' symbols need $needed_version"
else
  [ -n "$needed_version" ] && [ -n "$bound" ] &&
    [ "$(printf '%s\n' "$needed_version" "$bound" | sort -V | head -1)" = "$needed_version" ] ||
    fail "Depends asks for libc6 $bound, below the $needed_version the programs' symbols need"
fi
for program in "${programs[@]}"; do
  private=$(readelf --dyn-syms -W "$work/root/usr/bin/$program" | grep -F '@GLIBC_PRIVATE' || true)
  [ -z "$private" ] || fail "$program uses the C library's private symbols: $private"
  # No library loaded for nothing: each one it loads gives it a symbol
  # (the mathematical library was kept for a call that no program makes).
  # A sanitizer's build loads its runtimes and what its driver names.
  needed=$(readelf -d "$work/root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
  if ! grep -q '^libasan' <<<"$needed"; then
    used=$(readelf -V "$work/root/usr/bin/$program" | sed -n 's/.*File: \([^ ]*\).*/\1/p')
    for library in $needed; do
      grep -qxF "$library" <<<"$used" || fail "$program loads $library and uses nothing of it"
    done
  fi
done

# The copyright file carries the licence of LICENSE, word for word: its
# stand-alone licence paragraph is the text of LICENSE after its
# copyright line.
copyright="$work/root/usr/share/doc/$name/copyright"
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'Copyright: 2026 the arithmetic exercises authors' "$copyright" ||
  fail "the copyright file names no copyright of the authors"
licence_text=$(awk 'previous == "" && $0 == "License: Expat" { found = 1; previous = $0; next }
                    found { print } { previous = $0 }' "$copyright" | sed 's/^ //; s/^\.$//')
[ "$licence_text" = "$(tail -n +5 "$source/LICENSE")" ] ||
  fail "the copyright file's licence differs from LICENSE"
# And the notice of libbacktrace, linked into every program, as
# THIRD-PARTY has it (the copyright file indents it and marks its empty
# lines with a point).
backtrace_notice() {
  sed -n '/^ *Copyright (C) .* Free Software Foundation/,/^ *POSSIBILITY OF SUCH DAMAGE\.$/p' "$1" |
    sed 's/^ *//; s/^\.$//'
}
notice=$(backtrace_notice "$source/THIRD-PARTY")
[ -n "$notice" ] && [ "$(backtrace_notice "$copyright")" = "$notice" ] ||
  fail "the copyright file lacks libbacktrace's notice as THIRD-PARTY has it"
grep -qx 'Copyright (c) 2026 the arithmetic exercises authors' "$source/LICENSE" ||
  fail "LICENSE names no copyright of the authors"

# Each program hardened: bound at start with read-only relocations, a
# position-independent program with a stack protector.
for program in "${programs[@]}"; do
  binary="$work/root/usr/bin/$program"
  dynamic=$(readelf -d "$binary")
  grep -qE '\(FLAGS\) +BIND_NOW' <<<"$dynamic" || fail "$program is not bound at start (BIND_NOW)"
  grep -qE '\(FLAGS_1\) +Flags: NOW PIE' <<<"$dynamic" || fail "$program: $(grep FLAGS_1 <<<"$dynamic")"
  readelf -lW "$binary" | grep -q GNU_RELRO || fail "$program has no read-only relocations"
  # Under the address sanitizer its own checks of the stack take the
  # protector's place.
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -qE ' (__stack_chk_fail|__asan_init)@' <<<"$symbols" || fail "$program has no stack protector"
done

# A bad entry makes each program stop with its report; addresses differ
# from run to run, the rest must be what the tested build writes.
report() {
  local status=0
  printf 'x\n' | "${run_program[@]}" "$1" >/dev/null 2>"$work/err" || status=$?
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
