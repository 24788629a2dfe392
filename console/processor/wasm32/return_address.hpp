// WebAssembly has no return addresses: the place in the program where a
// failed check shows is the host's to tell, from the engine's stack. The
// build puts this ahead of start_and_end.cpp, whose check_io asks for its
// own return address.
#pragma once

void* wasm_return_address(int level);
#define __builtin_return_address(level) wasm_return_address(level)
