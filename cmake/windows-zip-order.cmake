# Run by CPack once it has made the zip (CPACK_POST_BUILD_SCRIPTS). CPack
# adds the files in the order the file system lists them, which differs
# from one folder or machine to another: the zip is made again from the
# same staged files, its entries sorted by name. Their time is that of the
# sources (SOURCE_DATE_EPOCH, set by packaging/package_options.cmake).
file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE ${CPACK_TOPLEVEL_DIRECTORY}
     ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}/*)
list(SORT entries)
# TIMESTAMP gives the time SOURCE_DATE_EPOCH names.
string(TIMESTAMP source_time "%Y-%m-%d %H:%M:%S UTC" UTC)
foreach(zip ${CPACK_PACKAGE_FILES})
  file(REMOVE ${zip})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip
                          "--mtime=${source_time}" -- ${entries}
                  WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The zip ${zip} could not be made again in order")
  endif()
endforeach()
