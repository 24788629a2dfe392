# Run by CPack on each package it has made (CPACK_POST_BUILD_SCRIPTS). A
# Debian package is an ar archive whose members (debian-binary and the two
# tar archives) CPack writes to files made under the builder's umask, and
# whose headers carry the mode of those files. Each member's mode is set to
# rw-r--r-- in its header, so that the package is the same bytes at any
# umask. The header of a member is 60 bytes of text after the 8 of the
# archive's magic: its mode, in octal, at byte 40 (8 bytes), its size, in
# decimal, at byte 48 (10 bytes); the member's data follows, padded to an
# even length.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" archive_size)
  file(READ "${package}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is not an ar archive")
  endif()
  set(offset 8)
  while(offset LESS archive_size)
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no member size at byte ${offset}")
    endif()
    math(EXPR mode_offset "${offset} + 40")
    execute_process(
      COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=$2 conv=notrunc status=none"
              sh "${package}" ${mode_offset}
      RESULT_VARIABLE written)
    if(NOT written EQUAL 0)
      message(FATAL_ERROR "${package}: the mode of the member at byte ${offset} was not set")
    endif()
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
