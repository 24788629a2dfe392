#!/bin/bash
# check_compare_packages.sh
# compare_packages.sh, which fresh_clone runs on two packages that should
# be the same bytes, tried on small packages made by dpkg-deb that differ
# in one known way each: its report must name the member and the file
# that differ, and keep both packages.
set -euo pipefail
compare=$(cd "$(dirname "$0")" && pwd)/compare_packages.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export SOURCE_DATE_EPOCH=1700000000

# The package's tree: a control file, md5sums, a text, and a program
# (this machine's true) whose sections the report can name.
tree=$work/tree
mkdir -p "$tree/DEBIAN" "$tree/usr/bin" "$tree/usr/share/sample"
cat >"$tree/DEBIAN/control" <<'CONTROL'
Package: sample
Version: 1.0
Architecture: all
Maintainer: Nobody <nobody@example.org>
Installed-Size: 40
Description: a package to compare
CONTROL
printf 'first line\nsecond line\n' >"$tree/usr/share/sample/text"
cp "$(type -P true)" "$tree/usr/bin/sample"
(cd "$tree" && md5sum usr/bin/sample usr/share/sample/text >DEBIAN/md5sums)
chmod 644 "$tree/DEBIAN/control" "$tree/DEBIAN/md5sums" "$tree/usr/share/sample/text"

# build TREE PACKAGE [OPTION...]: the package of TREE, gzip-compressed.
build() {
  local from=$1 to=$2
  shift 2
  find "$from" -exec touch -h -d @1600000000 {} +
  dpkg-deb --root-owner-group -Zgzip "$@" -b "$from" "$to" >/dev/null
}
build "$tree" "$work/base.deb"

# A byte of the program's read-only data, changed.
rodata_byte() {
  local at byte
  at=$(readelf -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] *\.rodata  *[A-Z]*  *[0-9a-f]*  *\([0-9a-f]*\) .*/\1/p')
  at=$((16#$at + 8))
  byte=$(od -An -tu1 -j "$at" -N1 "$1" | tr -d ' ')
  printf "\\$(printf %03o $(((byte + 1) % 256)))" | dd of="$1" bs=1 seek="$at" conv=notrunc status=none
}
# The mode field of the header of the package's last member, changed.
last_header_mode() {
  local offset=8 size header member_size
  size=$(stat -c %s "$1")
  while :; do
    header=$(dd if="$1" iflag=skip_bytes,count_bytes skip="$offset" count=60 status=none)
    member_size=$(sed 's/ *$//' <<<"${header:48:10}")
    [ $((offset + 60 + member_size + member_size % 2)) -lt "$size" ] || break
    offset=$((offset + 60 + member_size + member_size % 2))
  done
  printf '100600  ' | dd of="$1" bs=1 seek=$((offset + 40)) conv=notrunc status=none
}

# Each case: its name, what is changed in a copy of the tree (or of the
# package, for the last two), and lines the report must hold.
check_case() {
  local name=$1 change=$2
  shift 2
  local copy=$work/$name/tree package=$work/$name/package.deb folder=$work/$name/kept status=0
  mkdir -p "$work/$name"
  cp -a "$tree" "$copy"
  case $change in
    tree:*) (cd "$copy" && eval "${change#tree:}"); build "$copy" "$package" ;;
    level) build "$copy" "$package" -z1 ;;
    header) cp "$work/base.deb" "$package"; last_header_mode "$package" ;;
  esac
  bash "$compare" "$work/base.deb" "$package" "$folder" first other >"$work/$name/report" 2>&1 ||
    status=$?
  [ "$status" = 1 ] || fail "$name: exit status $status: $(cat "$work/$name/report")"
  for line in "$@"; do
    grep -qF -- "$line" "$work/$name/report" ||
      fail "$name: the report lacks '$line': $(cat "$work/$name/report")"
  done
  cmp -s "$folder/first.deb" "$work/base.deb" && cmp -s "$folder/other.deb" "$package" ||
    fail "$name: the two packages are not kept in $folder"
  [ -f "$folder/report.txt" ] && cmp -s "$folder/report.txt" "$work/$name/report" ||
    fail "$name: the kept report is not the one written"
}
check_case control_field 'tree:sed -i "s/^Installed-Size: 40/Installed-Size: 41/" DEBIAN/control' \
  'the member control.tar.gz differs:' 'control file control differs:' \
  '-Installed-Size: 40' '+Installed-Size: 41'
check_case text_file 'tree:echo third line >>usr/share/sample/text' \
  'the member data.tar.gz differs:' 'data file usr/share/sample/text differs:' '+third line'
check_case program_byte 'tree:rodata_byte usr/bin/sample' \
  'the member data.tar.gz differs:' 'data file usr/bin/sample differs from byte' \
  '(differing bytes: 1;' 'that byte is in .rodata'
check_case file_mode 'tree:chmod 600 usr/share/sample/text' \
  'its entries (mode, owner, size, time, name) differ:' '-rw------- 0/0'
check_case extra_file 'tree:echo more >usr/share/sample/more' \
  'data: Only in other/data/usr/share/sample: more'
check_case compression level \
  'the member data.tar.gz differs as compressed only: its tar archives are the same bytes'
check_case member_header header 'the header of data.tar.gz differs:'

# The same bytes: no report, nothing kept.
status=0
bash "$compare" "$work/base.deb" "$work/base.deb" "$work/same" >"$work/same.report" 2>&1 || status=$?
[ "$status" = 0 ] && [ ! -s "$work/same.report" ] && [ ! -e "$work/same" ] ||
  fail "one package against itself: exit status $status, $(cat "$work/same.report")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "package comparison: each difference is named by its member and its file"
