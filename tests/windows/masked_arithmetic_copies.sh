#!/bin/sh
# A folder laid out as the Windows build, for its end-to-end tests: a copy
# of each program whose import names the arithmetic stand-in (KERNELFP.dll
# in place of KERNEL32.dll, arithmetic_standin.cpp), with the stand-in
# beside it.
# Usage: masked_arithmetic_copies.sh BUILD_DIR FOLDER STANDIN_DLL PROGRAM...
# (each PROGRAM a path in BUILD_DIR without .exe, as quadrel/quadrel)
build=$1 folder=$2 standin=$3
shift 3
rm -rf "$folder" || exit 1
for program; do
  mkdir -p "$folder/$(dirname "$program")" &&
    cp "$standin" "$folder/$(dirname "$program")/KERNELFP.dll" || exit 1
  perl -0777 -e '
    my $image = <STDIN>;
    my $count = () = $image =~ /KERNEL32\.dll\0/g;
    die "$ARGV[0] does not name KERNEL32.dll exactly once\n" unless $count == 1;
    $image =~ s/KERNEL32\.dll\0/KERNELFP.dll\0/;
    print $image;' "$program" <"$build/$program.exe" >"$folder/$program.exe" || exit 1
done
