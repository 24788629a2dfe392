// The processor's part of the Linux layer: its floating-point control and
// flags, its registers in a signal context, its frame records and the
// switch of stacks. Each processor the library knows has a file of its own
// (processor/x86_64, processor/aarch64), any other processor with
// floating-point flags the generic one (processor/generic), which sets the
// control with <cfenv> and tests the flags after each step; the build
// takes the one of the target processor. Only platform_linux.cpp and the
// tests that pin the part down call it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ucontext.h>
#include <unwind.h>

#include "platform.hpp"

namespace processor {

// Invalid operation, division by zero and overflow trap where the
// processor can trap them; denormal operands, underflow and inexact
// results do not; round to nearest.
void load_program_control();
// Nothing traps: all a trap handler changes before the report.
void quiet_the_trap();
// Nothing traps, in every unit: for the report.
void load_quiet_control();
// Whether the processor traps the faults under the programs' control
// itself, as set by load_program_control.
bool traps_faults();
// The first fault the flags show where the processor does not trap them;
// none where it traps, since a fault has trapped before any test could see
// its flag.
floating_point_fault fault_of_flags();
// The kind of a combined trap, from the status flags saved with it.
floating_point_fault combined_fault(unsigned status_flags);

// What a signal context holds of the interrupted routine: its status
// flags, its stack pointer and its frame pointer (0 where the part cannot
// tell).
unsigned saved_status_flags(const mcontext_t& machine);
std::uintptr_t saved_stack_pointer(const mcontext_t& machine);
std::uintptr_t saved_frame_pointer(const mcontext_t& machine);
// Below its stack pointer the interrupted routine may keep data it has not
// claimed.
extern const std::uintptr_t red_zone;
// The frame pointer of the routine of an unwind context; 0 where the part
// cannot tell, which ends the walk of the calls after that routine.
std::uintptr_t frame_pointer_of(_Unwind_Context* context);

// A routine's frame record, the caller's frame pointer then the return
// address into the caller, lies this many bytes from the address its
// frame pointer holds.
std::ptrdiff_t frame_record_offset();
// A return address as the frame record holds it, without what the core
// may have added to it.
std::uintptr_t plain_return_address(std::uintptr_t address);

// Runs `routine`, which never returns, on the `size` bytes at `stack`
// (16-byte aligned, as `size` is), with a new chain of frames: no frame
// pointer to follow out of it.
[[noreturn]] void run_on_stack(unsigned char* stack, std::size_t size, void (*routine)());

}  // namespace processor
