# GCC's libbacktrace for the target, which reads the DWARF line information
# that -g leaves in a PE image. Debian ships it built for the native
# compiler only; its sources come from Debian's gcc-12-source package,
# unpacked here once at configure time (only the two folders needed). Its
# file access is our own (libbacktrace/open_file.c): wide paths.
set(GCC_SOURCE_ARCHIVE "" CACHE FILEPATH "GCC source archive of the gcc-12-source package")
if(NOT GCC_SOURCE_ARCHIVE)
  file(GLOB archives /usr/src/gcc-12/gcc-12*.tar.xz)
  list(FILTER archives EXCLUDE REGEX "gm2")
  if(NOT archives)
    message(FATAL_ERROR "The GCC sources are missing: install the package gcc-12-source")
  endif()
  list(GET archives 0 first_archive)
  set(GCC_SOURCE_ARCHIVE ${first_archive} CACHE FILEPATH
      "GCC source archive of the gcc-12-source package" FORCE)
endif()

set(gcc_unpacked ${CMAKE_BINARY_DIR}/gcc-source)
file(GLOB libbacktrace_source_dir LIST_DIRECTORIES true ${gcc_unpacked}/gcc-*/libbacktrace)
if(NOT libbacktrace_source_dir)
  message(STATUS "Unpacking libbacktrace from ${GCC_SOURCE_ARCHIVE}")
  file(ARCHIVE_EXTRACT INPUT ${GCC_SOURCE_ARCHIVE} DESTINATION ${gcc_unpacked}
       PATTERNS "gcc-*/libbacktrace/*.[ch]" "gcc-*/include/*.h" "gcc-*/include/*.def")
  file(GLOB libbacktrace_source_dir LIST_DIRECTORIES true ${gcc_unpacked}/gcc-*/libbacktrace)
endif()
get_filename_component(gcc_source_dir ${libbacktrace_source_dir} DIRECTORY)

add_library(backtrace STATIC
  ${libbacktrace_source_dir}/atomic.c
  ${libbacktrace_source_dir}/dwarf.c
  ${libbacktrace_source_dir}/fileline.c
  ${libbacktrace_source_dir}/sort.c
  ${libbacktrace_source_dir}/state.c
  ${libbacktrace_source_dir}/pecoff.c
  ${libbacktrace_source_dir}/read.c
  ${libbacktrace_source_dir}/alloc.c
  ${CMAKE_CURRENT_LIST_DIR}/libbacktrace/getexecname.c
  ${CMAKE_CURRENT_LIST_DIR}/libbacktrace/open_file.c)
target_include_directories(backtrace
  PRIVATE ${CMAKE_CURRENT_LIST_DIR}/libbacktrace ${gcc_source_dir}/include
  PUBLIC ${libbacktrace_source_dir} ${CMAKE_CURRENT_LIST_DIR}/libbacktrace/public)
target_compile_definitions(backtrace PRIVATE _GNU_SOURCE)
# The code of another project, compiled as it is.
target_compile_options(backtrace PRIVATE -w)
