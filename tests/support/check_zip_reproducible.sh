#!/bin/bash
# check_zip_reproducible.sh SOURCE_DIR TOOLCHAIN TARGET ZIP
# Two fresh clones of the last commit, in two folders and built one after
# the other, the second in a build folder outside it and under the umask
# 027, must give the same zip, byte for byte: the one that the build for
# TOOLCHAIN (a file of cmake/) makes with its target TARGET, named ZIP (a
# pattern) in the build folder. The Windows programs' zip and the page's.
set -euo pipefail
source=$(cd "$1" && pwd)
toolchain=$2 target=$3 zip=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

git -C "$source" rev-parse --verify -q HEAD >/dev/null || { echo "not a git checkout"; exit 77; }

# zip_of FOLDER BUILD UMASK: clones into FOLDER, builds the zip alone in
# the build folder BUILD under UMASK and puts it at FOLDER/made.zip.
zip_of() {
  local clone=$1/arithmetic-exercises build=$2
  case $build in /*) ;; *) build=$clone/$build ;; esac
  git clone -q "$source" "$clone"
  (
    umask "$3"
    cd "$clone"
    cmake -S . -B "$build" -G Ninja --toolchain "cmake/$toolchain" \
          -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
    cmake --build "$build" --target "$target"
  ) >"$1/log" 2>&1 || { echo "FAIL: the build in $1: $(tail -30 "$1/log")"; exit 1; }
  # The pattern names one file of the build folder.
  # shellcheck disable=SC2086
  mv "$build"/$zip "$1/made.zip"
}

mkdir -p "$work/first" "$work/second/one/level/deeper"
zip_of "$work/first" build/zip 022
# A later build, elsewhere: every time and folder name differs.
sleep 1
zip_of "$work/second/one/level/deeper" "$work/second/outside/the/clone" 027
cmp "$work/first/made.zip" "$work/second/one/level/deeper/made.zip" ||
  { echo "FAIL: two builds of one commit give different zips ($zip)"; exit 1; }
echo "$zip: two builds of one commit give the same bytes"
