# Cross build for 64-bit RISC-V Linux with Debian's riscv64 cross compiler
# (package g++-riscv64-linux-gnu), tested under qemu-riscv64. The console
# library has no processor part of its own for it: it takes the generic
# one, which tests the floating-point flags after each step.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(cross_triplet riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
