# Run by CPack once it has made the zip (CPACK_POST_BUILD_SCRIPTS). CPack
# adds the files in the order the file system lists them, which differs
# from one folder or machine to another, and records their access and
# change times and owner: the zip is made again from the same staged
# files, its entries sorted by name, each dated with the time of the
# sources (SOURCE_DATE_EPOCH, set by packaging/package_options.cmake) and
# with no other time or owner (zip -X).
find_program(ZIP_COMMAND zip)
if(NOT ZIP_COMMAND)
  message(FATAL_ERROR "zip is missing (the Debian package zip)")
endif()
file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE ${CPACK_TOPLEVEL_DIRECTORY}
     ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}/*)
list(SORT entries)
foreach(zip ${CPACK_PACKAGE_FILES})
  file(REMOVE ${zip})
  execute_process(COMMAND touch -d @$ENV{SOURCE_DATE_EPOCH} ${entries}
                  COMMAND_ERROR_IS_FATAL ANY
                  WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY})
  # A zip's times are local times: the same in every time zone only in UTC.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP_COMMAND} -q -X -D -9 ${zip} ${entries}
                  COMMAND_ERROR_IS_FATAL ANY
                  WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY})
endforeach()
