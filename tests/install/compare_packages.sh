#!/bin/bash
# compare_packages.sh FIRST.deb SECOND.deb FOLDER [FIRST_NAME SECOND_NAME]
# Says where two Debian packages differ: which members of the ar archive
# (debian-binary, control.tar.*, data.tar.*) differ, in their headers or
# their data, and in a tar member which entries and which files. FOLDER
# keeps both packages (FIRST_NAME.deb and SECOND_NAME.deb, "first" and
# "second" by default), their members, their unpacked files and the
# report (report.txt; diffoscope.txt too, where diffoscope is installed),
# so that the difference can be looked at after the run. Exit status 0
# when the packages are the same bytes (FOLDER is then left alone), 1
# when they differ, 2 when one cannot be read.
set -euo pipefail
first=$1 second=$2 folder=$3
names=("${4:-first}" "${5:-second}")
cmp -s "$first" "$second" && exit 0

mkdir -p "$folder"
report=$folder/report.txt
: >"$report"
say() { printf '%s\n' "$*" | tee -a "$report"; }
# quote FILE: a file's lines in the report, indented, at most 60.
quote() { head -60 "$1" | sed 's/^/    /' | tee -a "$report"; }
# bytes FILE OFFSET COUNT: COUNT bytes of FILE from byte OFFSET (from 0).
bytes() { dd if="$1" iflag=skip_bytes,count_bytes skip="$2" count="$3" status=none; }

# members PACKAGE FOLDER: each member of the ar archive as FOLDER/NAME,
# its 60-byte header as FOLDER/NAME.header, and the names in order in
# FOLDER/members. The header is text: name (16 bytes), time (12), owner
# (6), group (6), mode (8), size (10) and "`\n".
members() {
  local package=$1 into=$2 offset=8 size header name member_size
  mkdir -p "$into"
  : >"$into/members"
  [ "$(bytes "$package" 0 8)" = '!<arch>' ] || { say "$package is not an ar archive"; exit 2; }
  size=$(stat -c %s "$package")
  while [ "$offset" -lt "$size" ]; do
    header=$(bytes "$package" "$offset" 60)
    name=$(sed 's/ *$//; s|/$||' <<<"${header:0:16}")
    member_size=$(sed 's/ *$//' <<<"${header:48:10}")
    [[ $name =~ ^[A-Za-z0-9._-]+$ && $member_size =~ ^[0-9]+$ ]] ||
      { say "$package: no member header at byte $offset"; exit 2; }
    printf '%s\n' "$header" >"$into/$name.header"
    bytes "$package" $((offset + 60)) "$member_size" >"$into/$name"
    echo "$name" >>"$into/members"
    offset=$((offset + 60 + member_size + member_size % 2))
  done
}

# section_of FILE OFFSET: the ELF section that holds byte OFFSET of FILE
# (nothing for a file that is not ELF, or a byte between sections).
section_of() {
  local name type address offset size
  # The shell reads the hexadecimal fields: not every awk can.
  { readelf -SW "$1" 2>/dev/null || true; } | sed -n 's/^ *\[ *[0-9]*\] *//p' |
    while read -r name type address offset size _; do
      [[ $type != NOBITS && $offset =~ ^[0-9a-f]+$ && $size =~ ^[0-9a-f]+$ ]] || continue
      if (($2 >= 16#$offset && $2 < 16#$offset + 16#$size)); then
        echo "$name"
        break
      fi
    done
}

# files KIND: the files of the unpacked control or data archive that
# differ, and what differs in each.
files() {
  local kind=$1 a=$folder/${names[0]}/$1 b=$folder/${names[1]}/$1 line path at count section
  diff -rq --no-dereference "$a" "$b" >"$folder/$kind.differences" || true
  while IFS= read -r line; do
    if [[ $line =~ ^Files\ (.*)\ and\ (.*)\ differ$ ]]; then
      path=${BASH_REMATCH[1]#"$a/"}
      if grep -Iq . "$a/$path" && grep -Iq . "$b/$path"; then
        say "  $kind file $path differs:"
        diff -u --label "${names[0]}/$path" --label "${names[1]}/$path" \
             "$a/$path" "$b/$path" >"$folder/$kind.diff" || true
        quote "$folder/$kind.diff"
      else
        # cmp -l lists each differing byte, from 1, in any locale (the
        # words of cmp's plain message are the locale's).
        (cmp -l "$a/$path" "$b/$path" 2>/dev/null || true) >"$folder/$kind.bytes"
        at=$(awk 'NR == 1 { print $1 }' "$folder/$kind.bytes")
        count=$(wc -l <"$folder/$kind.bytes")
        section=$(section_of "$a/$path" $((${at:-1} - 1)))
        say "  $kind file $path differs from byte ${at:-?} on (differing bytes: $count; sizes" \
            "$(stat -c %s "$a/$path") and $(stat -c %s "$b/$path"))${section:+; that byte is in $section}"
      fi
    else
      say "  $kind: ${line//"$folder/"/}"
    fi
  done <"$folder/$kind.differences"
}

for i in 0 1; do
  package=$([ "$i" = 0 ] && echo "$first" || echo "$second")
  cp "$package" "$folder/${names[$i]}.deb"
  members "$package" "$folder/${names[$i]}/members"
done
say "${names[0]}.deb and ${names[1]}.deb differ (both kept in $folder):"
a=$folder/${names[0]}/members b=$folder/${names[1]}/members
cmp -s "$a/members" "$b/members" ||
  say "  the members are $(paste -sd ' ' "$a/members") against $(paste -sd ' ' "$b/members")"
while read -r member; do
  [ -f "$b/$member" ] || continue
  cmp -s "$a/$member.header" "$b/$member.header" ||
    say "  the header of $member differs: '$(cat "$a/$member.header")' against '$(cat "$b/$member.header")'"
  cmp -s "$a/$member" "$b/$member" && continue
  case $member in
    control.tar*) kind=control option=--ctrl-tarfile ;;
    data.tar*) kind=data option=--fsys-tarfile ;;
    *) say "  the member $member differs: '$(head -c 80 "$a/$member")' against '$(head -c 80 "$b/$member")'"
       continue ;;
  esac
  for name in "${names[@]}"; do
    dpkg-deb "$option" "$folder/$name.deb" >"$folder/$name/$kind.tar" ||
      { say "  dpkg-deb $option cannot read $name.deb"; exit 2; }
    tar -tvv --full-time --numeric-owner -f "$folder/$name/$kind.tar" >"$folder/$name/$kind.list"
    mkdir -p "$folder/$name/$kind"
    tar -xf "$folder/$name/$kind.tar" -C "$folder/$name/$kind" --no-same-owner
    # Kept folders that the next run can remove, whatever their modes.
    chmod -R u+rwX "$folder/$name/$kind"
  done
  if cmp -s "$folder/${names[0]}/$kind.tar" "$folder/${names[1]}/$kind.tar"; then
    say "  the member $member differs as compressed only: its tar archives are the same bytes"
    continue
  fi
  say "  the member $member differs:"
  if ! cmp -s "$folder/${names[0]}/$kind.list" "$folder/${names[1]}/$kind.list"; then
    say "  its entries (mode, owner, size, time, name) differ:"
    diff -u --label "${names[0]}" --label "${names[1]}" \
         "$folder/${names[0]}/$kind.list" "$folder/${names[1]}/$kind.list" >"$folder/$kind.entries" || true
    quote "$folder/$kind.entries"
  fi
  files "$kind"
done <"$a/members"

if command -v diffoscope >/dev/null; then
  diffoscope --text "$folder/diffoscope.txt" "$folder/${names[0]}.deb" "$folder/${names[1]}.deb" \
    >/dev/null 2>&1 || true
  say "  diffoscope's report: $folder/diffoscope.txt"
fi
exit 1
