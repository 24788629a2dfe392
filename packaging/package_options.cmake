# Read by CPack before it makes a package (CPACK_PROJECT_CONFIG_FILE), for
# the Debian package and the Windows zip alike.

# The Debian description is packaging/description as written. Given as a
# description file, CPack would escape its quotes for markup (&quot;,
# &apos;); set at configure time, its quotes would break CPackConfig.cmake,
# which CPack writes without escaping them.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(READ ${CPACK_PACKAGE_SOURCE_ROOT}/packaging/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
endif()

# A package for another processor (packaging/CMakeLists.txt): its
# dependencies from dpkg-shlibdeps over the programs with the target's
# libraries, without the architecture that the cross packages name.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_TARGET_LIBRARY_DIR)
  set(shlibdeps_folder ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps)
  file(MAKE_DIRECTORY ${shlibdeps_folder}/debian)
  file(TOUCH ${shlibdeps_folder}/debian/control)
  execute_process(COMMAND dpkg-shlibdeps -O -l${CPACK_TARGET_LIBRARY_DIR} ${CPACK_PACKAGED_PROGRAMS}
                  WORKING_DIRECTORY ${shlibdeps_folder}
                  OUTPUT_VARIABLE shlibdeps OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_VARIABLE shlibdeps_errors RESULT_VARIABLE shlibdeps_status)
  if(NOT shlibdeps_status EQUAL 0 OR NOT shlibdeps MATCHES "^shlibs:Depends=.")
    message(FATAL_ERROR "dpkg-shlibdeps found no dependencies: ${shlibdeps_errors}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" shlibdeps "${shlibdeps}")
  string(REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}" "" CPACK_DEBIAN_PACKAGE_DEPENDS
         "${shlibdeps}")
endif()

# The time written into the package's archives is that of the sources, not
# of the build, so that two builds of one commit give the same bytes.
# SOURCE_DATE_EPOCH, when the caller sets it, is kept. Otherwise it is the
# time of the last commit of a git checkout, or else the date of the
# changelog's latest entry (sources without their history).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source_time "")
  find_program(GIT_COMMAND git)
  if(GIT_COMMAND AND EXISTS ${CPACK_PACKAGE_SOURCE_ROOT}/.git)
    execute_process(COMMAND ${GIT_COMMAND} -C ${CPACK_PACKAGE_SOURCE_ROOT} log -1 --format=%ct
                    OUTPUT_VARIABLE source_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT source_time MATCHES "^[0-9]+$")
    file(STRINGS ${CPACK_PACKAGE_SOURCE_ROOT}/packaging/changelog signatures REGEX "^ -- ")
    list(GET signatures 0 latest)
    string(REGEX REPLACE "^ -- [^>]*>  " "" latest "${latest}")
    execute_process(COMMAND date -u -d "${latest}" +%s
                    OUTPUT_VARIABLE source_time OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT source_time MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No time of the sources for the package (SOURCE_DATE_EPOCH)")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${source_time})
endif()
