#!/bin/bash
# check_fresh_clone.sh SOURCE_DIR
# The README's steps from fresh clones of the last commit: build, install,
# uninstall, make the Debian package, install and remove it (in a dpkg
# root of its own). Two clones, in two folders and built one after the
# other, must give the same package, byte for byte.
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

git -C "$source" rev-parse --verify -q HEAD >/dev/null || { echo "not a git checkout"; exit 77; }

# Each command must be the README's own, word for word.
readme_command() {
  grep -qxF "    $1" "$source/README.md" || fail "README.md does not show: $1"
}
build_command='cmake -S . -B build/programs -G Ninja -DBUILD_TESTING=OFF'
for command in "$build_command" 'cmake --build build/programs' \
               'cmake --install build/programs --prefix /usr/local' \
               "xargs -d '\\n' rm -f < build/programs/install_manifest.txt" \
               'cd build/programs && cpack -G DEB'; do
  readme_command "$command"
done

# build_clone FOLDER: clones, builds and packages; the .deb is FOLDER/package.deb.
build_clone() {
  local clone=$1/arithmetic-exercises
  git clone -q "$source" "$clone"
  (
    cd "$clone"
    cmake -S . -B build/programs -G Ninja -DBUILD_TESTING=OFF >"$1/log" 2>&1
    cmake --build build/programs >>"$1/log" 2>&1
    # /usr/local of a staging root: the install writes what the README says.
    DESTDIR="$1/stage" cmake --install build/programs --prefix /usr/local >>"$1/log"
    for file in bin/quadrel bin/guesswell bin/divsweep bin/pairdown \
                share/man/man1/quadrel.1.gz share/man/man6/guesswell.6.gz \
                share/man/man1/divsweep.1.gz share/man/man1/pairdown.1.gz \
                share/doc/arithmetic-exercises/copyright \
                share/doc/arithmetic-exercises/changelog.gz; do
      [ -f "$1/stage/usr/local/$file" ] || fail "the install did not write /usr/local/$file"
    done
    printf '12\n18\n\n' | "$1/stage/usr/local/bin/pairdown" | grep -q 'PGCD = 6' ||
      fail "the installed pairdown does not answer"
    xargs -d '\n' rm -f < build/programs/install_manifest.txt
    left=$(find "$1/stage" -type f)
    [ -z "$left" ] || fail "the uninstall left: $left"
    (cd build/programs && cpack -G DEB >>"$1/log" 2>&1)
    mv build/programs/*.deb "$1/package.deb"
  ) || fail "the README's steps failed in $1: $(cat "$1/log")"
}

mkdir -p "$work/first" "$work/second/one/level/deeper"
build_clone "$work/first"
# A later build, elsewhere: every time and folder name differs.
sleep 1
build_clone "$work/second/one/level/deeper"
cmp "$work/first/package.deb" "$work/second/one/level/deeper/package.deb" ||
  fail "two builds of one commit give different packages"

# The package installs and goes again (dpkg, in a root of its own).
root=$work/dpkg-root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg_here() {
  dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless \
       --log=/dev/null "$@" >"$work/dpkg" 2>&1 || fail "dpkg $*: $(cat "$work/dpkg")"
}
dpkg_here -i "$work/first/package.deb"
[ -x "$root/usr/bin/pairdown" ] || fail "the package did not install /usr/bin/pairdown"
dpkg_here -r arithmetic-exercises
left=$(find "$root" -type f -path "$root/usr/*")
[ -z "$left" ] || fail "removing the package left: $left"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "fresh clone: the README's steps work; two builds give the same package"
