#!/bin/bash
# check_install.sh BUILD_DIR "program;program;..."
# RUN_PROGRAM, when set, is the command that runs a program of the build
# (the emulator of a cross build).
set -euo pipefail
read -r -a run_program <<<"${RUN_PROGRAM:-}"
build=$1
IFS=';' read -r -a programs <<<"$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$work/stage" >/dev/null

section_of() { case $1 in guesswell) echo 6 ;; *) echo 1 ;; esac; }

# A short dialogue for each program and what it must write.
dialogue() {
  case $1 in
    pairdown) printf '12\n18\n\n' ;;
    divsweep) printf '12\n\n' ;;
    quadrel) printf '1\n-3\n2\n\n' ;;
    guesswell) seq 1 100 ;;
  esac
}
expected() {
  case $1 in
    pairdown) printf 'a = b = PGCD = 6\r\n' ;;
    divsweep) printf "saisir n = 12 n'est pas premier, ses diviseurs min et max sont \r\nmin = 2\r\nmax = 6\r\n" ;;
    quadrel) printf 'a = b = c = Deux racines :\r\nx1 = 1.0000\r\nx2 = 2.0000\r\n' ;;
  esac
}

for program in "${programs[@]}"; do
  binary="$work/stage/bin/$program"
  [ -x "$binary" ] || { fail "$program not installed in bin/"; continue; }
  status=0
  dialogue "$program" | "${run_program[@]}" "$binary" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 0 ] || fail "$program exited with $status"
  [ ! -s "$work/err" ] || fail "$program wrote on standard error: $(cat "$work/err")"
  if [ "$program" = guesswell ]; then
    grep -q "Bravo ! Nombre d'essais = " "$work/out" || fail "guesswell did not congratulate"
  else
    cmp -s "$work/out" <(expected "$program") || fail "$program wrote $(od -c "$work/out")"
  fi

  section=$(section_of "$program")
  page="$work/stage/share/man/man$section/$program.$section.gz"
  if [ -f "$page" ]; then
    warnings=$(gzip -dc "$page" | groff -man -ww -Tutf8 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
  else
    fail "no manual page $page"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "installation: ${#programs[@]} programs installed, run and documented"
