# Run by CPack on each package it has made (CPACK_POST_BUILD_SCRIPTS),
# before archive_modes.cmake: the Installed-Size of a Debian package
# counted from its files alone, as dpkg-gencontrol counts it, and not from
# the sizes of its folders on the disk where CPack staged them, which
# differ from one filesystem to another (installed_size.sh).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/installed_size.sh ${package}
                  RESULT_VARIABLE counted ERROR_VARIABLE errors)
  if(NOT counted EQUAL 0)
    message(FATAL_ERROR "${package}: the Installed-Size was not set: ${errors}")
  endif()
endforeach()
