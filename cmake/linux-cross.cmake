# What the cross builds for Linux on another processor share, included by
# their toolchain files (aarch64-linux-gnu.cmake, riscv64-linux-gnu.cmake)
# once they have set CMAKE_SYSTEM_PROCESSOR and cross_triplet: Debian's
# cross compiler of that triplet, the target's libraries in its folder, and
# the user-mode emulator (qemu-user) that runs the programs and their unit
# tests on this machine, named explicitly: the machine need not register
# it for foreign programs.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The target's C library and dynamic loader are those of the cross
# compiler's own folder.
find_program(QEMU_${CMAKE_SYSTEM_PROCESSOR} qemu-${CMAKE_SYSTEM_PROCESSOR})
if(QEMU_${CMAKE_SYSTEM_PROCESSOR})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_${CMAKE_SYSTEM_PROCESSOR}} -L /usr/${cross_triplet})
endif()
