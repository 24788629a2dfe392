// WebAssembly has no return addresses: where a routine's caller goes on is
// the host's to tell, from the engine's stack (platform_wasi.cpp).
#pragma once

#include <cstdint>

// The return address of the routine that calls this: the place of that
// routine's call in its caller, one byte on, as a return address lies after
// its call (the frame line looks one byte back). Kept out of line, so that
// the frames it counts are its own and its caller's.
__attribute__((noinline)) std::uintptr_t platform_own_return_address();
