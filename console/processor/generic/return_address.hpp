// The return address of the routine that this is written in: where its
// caller goes on. The processor's own, read in the routine itself, so a
// macro: a routine of its own, even one always inlined, would add an entry
// of its own to the program's line information for one load.
#pragma once

#include <cstdint>

#define platform_own_return_address() \
    reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))
