#!/bin/bash
# check_site_zip_reproducible.sh SOURCE_DIR
# Two fresh clones of the last commit, in two folders and built one after
# the other, the second in a build folder outside it and under the umask
# 027, must give the same zip of the site, byte for byte.
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

git -C "$source" rev-parse --verify -q HEAD >/dev/null || { echo "not a git checkout"; exit 77; }

# zip_of FOLDER BUILD UMASK: clones into FOLDER, builds the site's zip alone
# in the build folder BUILD under UMASK and puts it at FOLDER/site.zip.
zip_of() {
  local clone=$1/arithmetic-exercises build=$2
  case $build in /*) ;; *) build=$clone/$build ;; esac
  git clone -q "$source" "$clone"
  (
    umask "$3"
    cd "$clone"
    cmake -S . -B "$build" -G Ninja --toolchain cmake/wasm32-wasi.cmake \
          -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
    cmake --build "$build" --target site_zip
  ) >"$1/log" 2>&1 || { echo "FAIL: the build in $1: $(tail -30 "$1/log")"; exit 1; }
  mv "$build"/arithmetic-exercises-*-web.zip "$1/site.zip"
}

mkdir -p "$work/first" "$work/second/one/level/deeper"
zip_of "$work/first" build/web 022
# A later build, elsewhere: every time and folder name differs.
sleep 1
zip_of "$work/second/one/level/deeper" "$work/second/outside/the/clone" 027
cmp "$work/first/site.zip" "$work/second/one/level/deeper/site.zip" ||
  { echo "FAIL: two builds of one commit give different zips of the site"; exit 1; }
echo "site zip: two builds of one commit give the same bytes"
