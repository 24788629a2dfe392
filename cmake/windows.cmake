# What the Windows build needs besides the sources: GoogleTest and
# libbacktrace built for the target, a Wine prefix for the tests, and the
# zip of the four programs.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(WARNING "wine64 not found: the Windows programs build, but their tests cannot run")
endif()

# Hardened as the Linux programs are, so far as the target has it: a stack
# protector on every routine with a local array (MinGW's libssp, which the
# compiler driver links in when it links with the option), and the checked
# forms of the C library's copies where MinGW's headers have them (string.h,
# stdio.h, io.h; they need optimisation). Everything linked into an image is
# built so, libbacktrace and the tests' GoogleTest included. The image
# settings themselves are the toolchain's (cmake/mingw-w64-x86_64.cmake).
add_compile_options(-fstack-protector-strong)
add_link_options(-fstack-protector-strong)
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)

include(${CMAKE_CURRENT_LIST_DIR}/libbacktrace.cmake)

if(BUILD_TESTING)
  include(${CMAKE_CURRENT_LIST_DIR}/googletest.cmake)

  # The Wine prefix of this build, made at once: its first start takes
  # seconds and says so on standard error, which no test may see.
  set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  # Locales the tests make with localedef (tests/windows).
  set(TEST_LOCALES ${CMAKE_BINARY_DIR}/test-locales)
  if(CMAKE_CROSSCOMPILING_EMULATOR AND NOT EXISTS ${WINE_PREFIX}/system.reg)
    message(STATUS "Making the Wine prefix ${WINE_PREFIX}")
    execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init
                    OUTPUT_QUIET ERROR_QUIET)
    get_filename_component(wine_folder ${WINE64} DIRECTORY)
    find_program(WINESERVER wineserver PATHS ${wine_folder} NO_DEFAULT_PATH)
    if(WINESERVER)
      execute_process(COMMAND env WINEPREFIX=${WINE_PREFIX} ${WINESERVER} -w)
    endif()
  endif()
endif()

# The same bytes from every build of one commit: the linker writes no time
# of its own into the image header (the zip's time is that of the sources,
# packaging/package_options.cmake).
add_link_options(-Wl,--no-insert-timestamp)

# The release: a zip of the four programs, how to run them, and the licence.
# Beside each program a .cmd that runs it and, when it stops on an error,
# waits for a key: a double-clicked program's window would otherwise close
# with its report. The texts have CR LF line ends, as Windows editors expect.
function(windows_packaging)
  set(texts ${CMAKE_BINARY_DIR}/zip-texts)
  foreach(program quadrel guesswell divsweep pairdown)
    install(TARGETS ${program} RUNTIME DESTINATION .)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows-run.cmd.in ${texts}/${program}.cmd
                   @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${texts}/${program}.cmd DESTINATION .)
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows-readme.txt ${texts}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  # The licence, then the notices of the code of others linked into the
  # programs, which a binary copy must carry.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  file(READ ${PROJECT_SOURCE_DIR}/THIRD-PARTY third_party)
  file(CONFIGURE OUTPUT ${texts}/LICENSE.txt CONTENT "${licence}\n\n${third_party}"
       NEWLINE_STYLE CRLF)
  install(FILES ${texts}/README.txt ${texts}/LICENSE.txt DESTINATION .)
  set(CPACK_PACKAGE_NAME arithmetic-exercises)
  set(CPACK_PACKAGE_VENDOR "arithmetic exercises")
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_SOURCE_ROOT ${PROJECT_SOURCE_DIR})
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/package_options.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/windows-zip-order.cmake)
  include(CPack)
endfunction()
