#!/bin/bash
# check_fresh_clone.sh SOURCE_DIR
# The README's steps from fresh clones of the last commit: build, install,
# uninstall, make the Debian package, install and remove it (in a dpkg
# root of its own). Three clones, in three folders, built one after the
# other, one in a build folder outside it and under another umask, must
# give the same package, byte for byte.
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each failure is a line of a file, so that one found in a subshell
# counts too.
fail() { echo "FAIL: $*" | tee -a "$work/failures"; }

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

# build_clone FOLDER BUILD UMASK: clones into FOLDER, builds in the build
# folder BUILD (a path inside the clone, as the README has it, or one
# outside it) under UMASK, installs, uninstalls and packages; the .deb is
# FOLDER/package.deb.
build_clone() {
  local clone=$1/arithmetic-exercises build=$2
  git clone -q "$source" "$clone"
  (
    umask "$3"
    cd "$clone"
    cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=OFF >"$1/log" 2>&1
    cmake --build "$build" >>"$1/log" 2>&1
    # /usr/local of a staging root: the install writes what the README says.
    DESTDIR="$1/stage" cmake --install "$build" --prefix /usr/local >>"$1/log"
    for file in bin/quadrel bin/guesswell bin/divsweep bin/pairdown \
                share/man/man1/quadrel.1.gz share/man/man6/guesswell.6.gz \
                share/man/man1/divsweep.1.gz share/man/man1/pairdown.1.gz \
                share/doc/arithmetic-exercises/copyright \
                share/doc/arithmetic-exercises/changelog.gz; do
      [ -f "$1/stage/usr/local/$file" ] || fail "the install did not write /usr/local/$file"
    done
    printf '12\n18\n\n' | "$1/stage/usr/local/bin/pairdown" | grep -q 'PGCD = 6' ||
      fail "the installed pairdown does not answer"
    # The README's uninstall, of an install into a staging root: the
    # manifest names the paths as installed, without the root, so each
    # is taken inside it; the real /usr/local is never touched.
    sed "s|^|$1/stage|" "$build/install_manifest.txt" | xargs -d '\n' rm -f
    left=$(find "$1/stage" -type f)
    [ -z "$left" ] || fail "the uninstall left: $left"
    (cd "$build" && cpack -G DEB >>"$1/log" 2>&1)
    mv "$build"/*.deb "$1/package.deb"
  ) || fail "the README's steps failed in $1: $(cat "$1/log")"
}

mkdir -p "$work/first" "$work/second/one/level/deeper" "$work/third"
build_clone "$work/first" build/programs 022
# Later builds, elsewhere: every time and folder name differs. One is
# made by a user whose umask keeps others out, in a build folder outside
# the clone.
sleep 1
build_clone "$work/second/one/level/deeper" build/programs 022
build_clone "$work/third" "$work/third/outside/the/clone" 027
for other in second/one/level/deeper third; do
  cmp "$work/first/package.deb" "$work/$other/package.deb" ||
    fail "two builds of one commit give different packages: first and $other"
done

# The package installs and goes again (dpkg, in a root of its own).
root=$work/dpkg-root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg_here() {
  # dpkg calls ldconfig and start-stop-daemon, which a user's PATH lacks.
  PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless \
       --log=/dev/null "$@" >"$work/dpkg" 2>&1 || fail "dpkg $*: $(cat "$work/dpkg")"
}
dpkg_here -i "$work/first/package.deb"
[ -x "$root/usr/bin/pairdown" ] || fail "the package did not install /usr/bin/pairdown"
dpkg_here -r arithmetic-exercises
left=$(find "$root" -type f -path "$root/usr/*")
[ -z "$left" ] || fail "removing the package left: $left"

if [ -s "$work/failures" ]; then
  echo "$(wc -l <"$work/failures") failed"
  exit 1
fi
echo "fresh clone: the README's steps work; three builds give the same package"
