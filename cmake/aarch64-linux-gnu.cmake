# Cross build for 64-bit ARM Linux (a Raspberry Pi 4 or 5 under a 64-bit
# system) with Debian's aarch64 cross compiler (package
# g++-aarch64-linux-gnu), tested under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(cross_triplet aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
