#!/bin/bash
# check_fresh_clone.sh SOURCE_DIR KEEP_DIR
# The README's steps from fresh clones of the last commit: build, install,
# uninstall, make the Debian package, install and remove it (in a dpkg
# root of its own). Three clones, in three folders, built one after the
# other, one in a build folder outside it and under another umask, must
# give the same package, byte for byte; the third is built on a
# filesystem of another type where the machine has one (tmpfs against a
# disk's), whose folders have other sizes. Two packages that differ are
# kept in KEEP_DIR (a folder of the build tree, emptied at each run) with
# the logs of their builds and what differs in them (compare_packages.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$1" && pwd)
keep=$2
rm -rf "$keep"
work=$(mktemp -d)
other_filesystem=''
clean_up() { rm -rf "$work" ${other_filesystem:+"$other_filesystem"}; }
trap clean_up EXIT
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

# A folder for the third build on a filesystem of another type than the
# first's, when there is one: shared memory, or the build tree's disk.
filesystem_of() { stat -f -c %T "$1"; }
for place in /dev/shm "$(dirname "$keep")"; do
  if [ -d "$place" ] && [ -w "$place" ] && [ "$(filesystem_of "$place")" != "$(filesystem_of "$work")" ]; then
    other_filesystem=$(mktemp -d -p "$place")
    break
  fi
done
third_build=${other_filesystem:-$work/third}/outside/the/clone

# The packages that the builds use, as installed before and after them: a
# machine that upgrades itself meanwhile (unattended upgrades, on a fresh
# one) builds the later clones with other compilers and libraries.
installed_packages() {
  dpkg-query -W -f '${Package}:${Architecture} ${Version}\n' 2>/dev/null | sort || true
}
installed_packages >"$work/packages-before"
mkdir -p "$work/first" "$work/second/one/level/deeper" "$work/third"
build_clone "$work/first" build/programs 022
# Later builds, elsewhere: every time and folder name differs. One is
# made by a user whose umask keeps others out, in a build folder outside
# the clone, on the other filesystem.
sleep 1
build_clone "$work/second/one/level/deeper" build/programs 022
mkdir -p "$third_build"
build_clone "$work/third" "$third_build" 027
installed_packages >"$work/packages-after"
echo "builds on $(filesystem_of "$work/first"), $(filesystem_of "$work/second") and" \
     "$(filesystem_of "$third_build") (the third)"
upgraded=$(diff "$work/packages-before" "$work/packages-after" | sed -n 's/^[<>] //p' || true)
not_comparable=''
for other in second/one/level/deeper third; do
  name=${other%%/*}
  if ! bash "$here/compare_packages.sh" "$work/first/package.deb" "$work/$other/package.deb" \
         "$keep/first-and-$name" first "$name" >"$work/comparison"; then
    cp "$work/first/log" "$keep/first-and-$name/first.log"
    cp "$work/$other/log" "$keep/first-and-$name/$name.log"
    if [ -n "$upgraded" ]; then
      cat "$work/comparison"
      not_comparable="the first and the $name package differ, but the machine's packages changed while they were built (before and after): $upgraded"
    else
      fail "two builds of one commit give different packages, first and $name: $(cat "$work/comparison")"
    fi
  fi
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
  echo "$(grep -c "^FAIL: " "$work/failures") failed"
  exit 1
fi
if [ -n "$not_comparable" ]; then
  echo "skipped: $not_comparable"
  exit 77
fi
echo "fresh clone: the README's steps work; three builds give the same package"
