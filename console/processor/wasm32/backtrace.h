// The line information of the page's modules is the host's (a table made
// at build time from the module's line information and its name section):
// this gives the report's frame lines (frame_lines.cpp) the two calls they
// make elsewhere of the library that reads it from the program itself.
#pragma once

#include <cstdint>

struct backtrace_state;
using backtrace_error_callback = void (*)(void* data, const char* message, int error_number);
using backtrace_full_callback = int (*)(void* data, std::uintptr_t pc, const char* file,
                                        int line, const char* function);

backtrace_state* backtrace_create_state(const char* file_name, int threaded,
                                        backtrace_error_callback error_callback, void* data);
int backtrace_pcinfo(backtrace_state* state, std::uintptr_t pc, backtrace_full_callback callback,
                     backtrace_error_callback error_callback, void* data);
