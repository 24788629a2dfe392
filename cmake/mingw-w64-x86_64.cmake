# Cross build for Windows x86-64 console programs with Debian's MinGW-w64
# compiler (package g++-mingw-w64-x86-64-posix). The programs and their unit
# tests run on this machine under Debian's wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each .exe runs alone on a bare Windows: the compiler's runtime and the
# thread library are linked in. The image may be loaded anywhere (dynamic
# base, high-entropy addresses); a report looks its addresses up at the
# link-time base. The programs need Windows 8 (GetCurrentThreadStackLimits):
# the header says so, and an older system refuses them with its own message.
# They are terminal-server aware: on a terminal server the system spares
# them the layer it puts under older programs (each user's own copy of
# the system folder's settings files), which they have no use for.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -Wl,--dynamicbase,--high-entropy-va,--tsaware,--major-subsystem-version,6,--minor-subsystem-version,2,--major-os-version,6,--minor-os-version,2")

# Programs built here run under Wine, in a prefix of the build's own, with
# Wine's own diagnostics silenced so that standard error holds only what the
# program writes.
find_program(WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(WINE64 wine64)
# Debian's Wine comes without the preloader that reserves the addresses
# Wine must have before anything else is mapped: with the layout of a
# process randomised, about one start in a thousand finds the address of
# the shared user data taken ("failed to map the shared user data:
# c0000018") and ends with status 1 before the program runs. So every
# Wine start of the tests has a fixed layout (the setting is inherited by
# all that the command starts).
set(WINE_FIXED_LAYOUT setarch x86_64 --addr-no-randomize)
if(WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all ${WINE_FIXED_LAYOUT}
      ${WINE64})
endif()
