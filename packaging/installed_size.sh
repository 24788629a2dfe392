#!/bin/bash
# installed_size.sh PACKAGE.deb
# Sets the Installed-Size of a Debian package's control file as
# dpkg-gencontrol counts it, from the entries of its data archive: each
# regular file its size in KiB, rounded up, and one KiB for each other
# entry (folder, link). CPack adds up the sizes that stat gives, a
# folder's too, and a folder's size is the filesystem's own (4096 bytes on
# ext4, some dozens on tmpfs, the length of its names on btrfs): the same
# files staged on another filesystem gave another Installed-Size. The
# control archive is made again (GNU tar, owner root, the modes and
# times of its files as they were, gzip -9n) and put in the package in
# place of the first; the other members are left as they are.
set -euo pipefail
package=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# bytes OFFSET COUNT: COUNT bytes of the package from byte OFFSET.
bytes() { dd if="$package" iflag=skip_bytes,count_bytes skip="$1" count="$2" status=none; }

# The members of the ar archive: a header of 60 bytes of text (the name
# in 16, then time, owner, group and mode, then the size in decimal at
# byte 48, in 10) and the data, padded to an even length.
[ "$(bytes 0 8)" = '!<arch>' ] || { echo "$package is not an ar archive" >&2; exit 1; }
size=$(stat -c %s "$package")
offset=8 control_offset='' data_offset=''
while [ "$offset" -lt "$size" ]; do
  header=$(bytes "$offset" 60)
  name=$(sed 's/ *$//; s|/$||' <<<"${header:0:16}")
  member_size=$(sed 's/ *$//' <<<"${header:48:10}")
  [[ $member_size =~ ^[0-9]+$ ]] || { echo "$package: no member header at byte $offset" >&2; exit 1; }
  case $name in
    control.tar.gz) control_offset=$offset control_header=$header control_size=$member_size ;;
    data.tar.gz) data_offset=$offset data_size=$member_size data_flag=-z ;;
    data.tar.xz) data_offset=$offset data_size=$member_size data_flag=-J ;;
    data.tar.zst) data_offset=$offset data_size=$member_size data_flag=--zstd ;;
    control.tar*|data.tar*) echo "$package: $name is compressed in a way not known here" >&2; exit 1 ;;
  esac
  offset=$((offset + 60 + member_size + member_size % 2))
done
[ -n "$control_offset" ] && [ -n "$data_offset" ] && [ "$control_offset" -lt "$data_offset" ] ||
  { echo "$package: no control.tar.gz before its data archive" >&2; exit 1; }

installed_size=$(bytes $((data_offset + 60)) "$data_size" | tar -tv "$data_flag" -f - --numeric-owner |
                 awk '{ if (substr($1, 1, 1) == "-") kib += int(($3 + 1023) / 1024); else kib += 1 }
                      END { print kib + 0 }')

mkdir "$work/control"
bytes $((control_offset + 60)) "$control_size" >"$work/control.tar.gz"
tar -tzf "$work/control.tar.gz" >"$work/entries"
# As extracted, each file keeps its mode and time.
tar -xpzf "$work/control.tar.gz" -C "$work/control" --no-same-owner
control=$work/control/control
[ "$(grep -c '^Installed-Size: [0-9]*$' "$control")" = 1 ] ||
  { echo "$package: its control file has no single Installed-Size line" >&2; exit 1; }
time_of_control=$(stat -c %Y "$control")
sed -i "s/^Installed-Size: [0-9]*\$/Installed-Size: $installed_size/" "$control"
touch -d "@$time_of_control" "$control"
tar -c --format=gnu --owner=root:0 --group=root:0 --no-recursion -C "$work/control" \
    -T "$work/entries" | gzip -9n >"$work/new-control.tar.gz"

new_size=$(stat -c %s "$work/new-control.tar.gz")
{
  bytes 0 "$control_offset"
  printf '%s%-10s`\n' "${control_header:0:48}" "$new_size"
  cat "$work/new-control.tar.gz"
  [ $((new_size % 2)) = 0 ] || printf '\n'
  bytes "$data_offset" $((size - data_offset))
} >"$work/package.deb"
mv "$work/package.deb" "$package"
