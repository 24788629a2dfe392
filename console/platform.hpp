// The one place where the console library meets the operating system.
// Nothing else in the project calls it directly: its headers are on the
// include path of the library and of the tests that pin it down, never on
// a program's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Read-error numbers come in the numbering that the result-code table is
// indexed by (109: a broken pipe); translate_error_number() turns them into
// result codes.
constexpr std::uint32_t platform_broken_pipe = 109;

// Takes the standard handles (input 0, output 1, error 2 in the records)
// and whatever the system tells about them once, at start-up.
void platform_bind_standard_handles();

// One read of up to `size` bytes. Returns the number of bytes delivered
// (0 at end of input), or -1 with *error_number set.
long platform_read(int handle, unsigned char* buffer, long size,
                   std::uint32_t* error_number);

// One hand-over of `size` bytes. False on failure.
bool platform_write(int handle, const unsigned char* buffer, long size);

// Code pages, where the system has them; 0 where texts pass unchanged.
// The code page of the output channel on `handle`, read at start-up:
std::uint32_t platform_channel_code_page(int handle);
// The code page of the texts made from the user's regional settings:
std::uint32_t platform_text_code_page();
// `text`, at most platform_conversion_bytes long, from code page `from`
// into code page `to`, into `into`, which holds `capacity` bytes: the
// length of the converted text, or -1 when the system cannot convert it or
// it does not fit. Fixed buffers only: a longer text goes part by part.
constexpr int platform_conversion_bytes = 64;
long platform_convert_text(std::string_view text, std::uint32_t from, std::uint32_t to,
                           char* into, long capacity);

[[noreturn]] void platform_exit(unsigned status);

// Start-up settings every program makes. How the process meets the
// signals and console events of its surroundings: a failed write, whether
// the reader has gone or a file has reached its size limit, is a failure of
// that write and nothing more; Ctrl+C at a console ends the process as the
// system ends a console program, never as a normal end.
void platform_set_process_signals();
void platform_set_floating_point_control();

// Every fatal stop writes its report through this: from here on no
// floating-point operation traps, a signal from outside neither starts a
// second report nor changes the exit status, and `report` runs where it
// has the stack it needs, however little the program has left: on Linux
// on a stack of its own (a parent may limit the main stack, and a fault
// may come at its very end); on Windows on the faulting thread's own
// stack, which has the size the image asks for, no parent can shrink it,
// and the report's depth is known.
// `report` ends the process.
[[noreturn]] void platform_run_fatal_stop(void (*report)());

// Bounds of the main thread's stack, for the walk of the calls.
void platform_stack_bounds(std::uintptr_t* low, std::uintptr_t* high);

// The frame of the routine that called the one whose frame record (its
// saved frame pointer, then its return address) is at `own_frame`: the
// error frame of a failed check.
void* platform_caller_frame(void* own_frame);

// The chain of active calls outward from an error frame: for each calling
// routine the return address into it, at most `most` of them. Returns how
// many. The walk reads nothing outside the stack and stops where it could
// not go on safely.
int platform_call_chain(void* frame, std::uintptr_t* return_addresses, int most);

// The address at which the debug information knows the code at `address`
// of the running program; 0 when that cannot be told, and the frame line
// is the address alone.
std::uintptr_t platform_line_information_address(std::uintptr_t address);

// Milliseconds since system start, low 32 bits.
std::uint32_t platform_tick_count();

// The kind of a floating-point fault, as the platform tells it; the
// report turns it into its code.
enum class floating_point_fault { none, invalid_operation, division_by_zero, overflow };

// A floating-point trap calls `reporter` with the fault's kind, the address
// of the trapping instruction and a frame record of the routine that holds
// it: its caller's frame, then the return address into that caller.
// Only the program's own arithmetic traps: the same signal sent by another
// process is no fault and takes its default action. Installing the handler
// also lets the signal through a mask inherited from the parent.
// The kind of a trap from the system's code for it (the signal's code, or
// the exception's); for a combined fault, from the status flags saved with
// it (SSE's MXCSR, aarch64's FPSR).
floating_point_fault platform_trap_kind(int signal_code, unsigned status_flags);

// Where the processor does not trap the faults under the programs' control
// (aarch64 cores without trap enables, decided when the control is set),
// each floating-point step that can fault is followed by a test of its
// flags: this tells the fault they show, the first of invalid operation,
// division by zero and overflow; none where the processor traps, as
// x86-64 does under either system.
floating_point_fault platform_floating_point_fault();

void platform_install_trap_handler(void (*reporter)(floating_point_fault fault,
                                                    std::uintptr_t address, void* frame));

// The decimal separator of the user's numeric locale when it is one byte,
// otherwise '.'. Leaves the numeric locale of the process at "C".
char platform_decimal_separator();

// platform_own_return_address(), in the processor's part
// (processor/<processor>/return_address.hpp), is the return address of the
// routine that it is written in, as an address of the program: the place
// where its caller goes on (check_io's: where a failed check shows). As
// the processor gives it: read in the routine itself where calls leave a
// return address, asked of the host's view of the engine's stack in the
// page.
#include "return_address.hpp"
