// The one place where the console library meets the operating system.
// Nothing else in the project calls it directly.
#pragma once

#include <cstddef>
#include <cstdint>

// Read-error numbers come in the numbering that the result-code table is
// indexed by (109: a broken pipe); translate_error_number() turns them into
// result codes.
constexpr std::uint32_t platform_broken_pipe = 109;

// One read of up to `size` bytes. Returns the number of bytes delivered
// (0 at end of input), or -1 with *error_number set.
long platform_read(int handle, unsigned char* buffer, long size,
                   std::uint32_t* error_number);

// Writes all `size` bytes, going on after short writes. False on failure.
bool platform_write(int handle, const unsigned char* buffer, long size);

[[noreturn]] void platform_exit(unsigned status);

// Start-up settings every program makes. A failed write, whether the
// reader has gone or a file has reached its size limit, is a failure of
// that write and nothing more.
void platform_ignore_broken_pipe_signal();
void platform_set_floating_point_control();

// Every fatal stop writes its report through this: from here on no
// floating-point operation traps, a signal from outside neither starts a
// second report nor changes the exit status, and `report` runs on a stack
// of its own, so that it works however little stack the program has left.
// `report` ends the process.
[[noreturn]] void platform_run_fatal_stop(void (*report)());

// Bounds of the main thread's stack, for the frame-pointer walk.
void platform_stack_bounds(std::uintptr_t* low, std::uintptr_t* high);

// Milliseconds since system start, low 32 bits.
std::uint32_t platform_tick_count();

// A floating-point trap calls `reporter` with the fault's code (207 invalid
// operation, 205 overflow, 200 division by zero), the address of the
// trapping instruction and a frame record of the routine that holds it:
// its caller's frame, then the return address into that caller.
// Only the program's own arithmetic traps: the same signal sent by another
// process is no fault and takes its default action. Installing the handler
// also lets the signal through a mask inherited from the parent.
// The code of a trap from the signal's code; for a combined fault, from
// the SSE status flags saved with it.
std::uint16_t platform_trap_code(int signal_code, unsigned status_flags);

void platform_install_trap_handler(void (*reporter)(std::uint16_t code, std::uintptr_t address,
                                                    void* frame));

// The decimal separator of the user's numeric locale when it is one byte,
// otherwise '.'. Leaves the numeric locale of the process at "C".
char platform_decimal_separator();
