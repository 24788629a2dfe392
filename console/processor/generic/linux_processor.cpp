// The part of the Linux layer for a processor the library has no part of
// its own for, with floating-point flags but no trap enables: the control
// is set with <cfenv> and each step is followed by a test of the flags, as
// on an aarch64 core without enables. Nothing here traps, so nothing is
// read from a signal context; the frame record is found beside the frame
// pointer at start, and the report's stack is switched to as a context.
#include <cfenv>

#include "fault_order.hpp"
#include "linux_processor.hpp"

namespace processor {

namespace {

constexpr fault_flag_bits fault_flags = {FE_INVALID, FE_DIVBYZERO, FE_OVERFLOW};

}  // namespace

void load_program_control() {
    std::fesetround(FE_TONEAREST);
    // The flags are cumulative: what ran before the program names nothing.
    std::feclearexcept(FE_ALL_EXCEPT);
}
void quiet_the_trap() {}
void load_quiet_control() {}
bool traps_faults() { return false; }
floating_point_fault fault_of_flags() {
    return first_fault_of_flags(
        static_cast<unsigned>(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW)),
        fault_flags);
}
floating_point_fault combined_fault(unsigned status_flags) {
    return combined_fault_of_flags(status_flags, fault_flags);
}

// A trap reaches the handler only from an instruction that traps by
// itself, never from the floating point: its report names the instruction,
// its routine and that routine's caller, where the walk then ends.
unsigned saved_status_flags(const mcontext_t&) { return 0; }
std::uintptr_t saved_stack_pointer(const mcontext_t&) { return 0; }
std::uintptr_t saved_frame_pointer(const mcontext_t&) { return 0; }
const std::uintptr_t red_zone = 0;
std::uintptr_t frame_pointer_of(_Unwind_Context*) { return 0; }

namespace {

// The processor's calling convention puts a routine's frame record either
// at the address its frame pointer holds (the frame pointer was the stack
// pointer right after the record was pushed) or right below it (the frame
// pointer is the stack pointer the caller left, the record the first thing
// stored under it). A routine of our own, kept out of line and with its
// frame, finds its return address in one of the two places.
__attribute__((noinline)) std::ptrdiff_t find_frame_record_offset() {
    auto* frame = static_cast<std::uintptr_t*>(__builtin_frame_address(0));
    auto return_address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    asm volatile("" : : "r"(frame) : "memory");  // the record is stored by now
    if (frame[1] == return_address) return 0;
    if (frame[-1] == return_address) return -2 * static_cast<std::ptrdiff_t>(sizeof(void*));
    return 0;
}

const std::ptrdiff_t record_offset = find_frame_record_offset();

}  // namespace

std::ptrdiff_t frame_record_offset() { return record_offset; }
std::uintptr_t plain_return_address(std::uintptr_t address) { return address; }

namespace {

ucontext_t report_context;
void (*report_routine)() = nullptr;

void start_report_routine() { report_routine(); }

}  // namespace

// The C library makes the context: a routine started on a stack of its
// own, whose first frame has no caller.
[[noreturn]] void run_on_stack(unsigned char* stack, std::size_t size, void (*routine)()) {
    report_routine = routine;
    getcontext(&report_context);
    report_context.uc_stack.ss_sp = stack;
    report_context.uc_stack.ss_size = size;
    report_context.uc_link = nullptr;
    makecontext(&report_context, start_report_routine, 0);
    setcontext(&report_context);
    // Returns only when the context could not be set: then the report
    // runs on the stack it has.
    routine();
    __builtin_unreachable();
}

}  // namespace processor
