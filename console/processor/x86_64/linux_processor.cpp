// The x86-64 part of the Linux layer: the SSE and x87 control, which traps
// every fault under the programs' control, the registers of a signal
// context, the frame records and the switch of stacks.
#include "linux_processor.hpp"
#include "x86_floating_point.hpp"

namespace processor {

void load_program_control() {
    x86_floating_point::load_control(x86_floating_point::program_sse_control,
                                     x86_floating_point::program_x87_control);
}
void quiet_the_trap() { x86_floating_point::load_sse_control(x86_floating_point::quiet_sse_control); }
void load_quiet_control() {
    x86_floating_point::load_control(x86_floating_point::quiet_sse_control,
                                     x86_floating_point::quiet_x87_control);
}
// The hardware traps every fault: no flag is left to test after a step.
bool traps_faults() { return true; }
floating_point_fault fault_of_flags() { return floating_point_fault::none; }

floating_point_fault combined_fault(unsigned status_flags) {
    return x86_floating_point::combined_fault(status_flags);
}

unsigned saved_status_flags(const mcontext_t& machine) {
    return machine.fpregs != nullptr ? machine.fpregs->mxcsr : 0;
}
std::uintptr_t saved_stack_pointer(const mcontext_t& machine) {
    return static_cast<std::uintptr_t>(machine.gregs[REG_RSP]);
}
std::uintptr_t saved_frame_pointer(const mcontext_t& machine) {
    return static_cast<std::uintptr_t>(machine.gregs[REG_RBP]);
}
const std::uintptr_t red_zone = 128;
std::uintptr_t frame_pointer_of(_Unwind_Context* context) {
    return _Unwind_GetGR(context, 6);  // RBP in the unwinder's numbering
}

// RBP holds the address of the record: a routine pushes RBP right after
// the call pushed the return address.
std::ptrdiff_t frame_record_offset() { return 0; }
std::uintptr_t plain_return_address(std::uintptr_t address) { return address; }

[[noreturn]] void run_on_stack(unsigned char* stack, std::size_t size, void (*routine)()) {
    auto top = reinterpret_cast<std::uintptr_t>(stack) + size;
    asm volatile("mov %0, %%rsp\n\txor %%ebp, %%ebp\n\tcall *%1\n\tud2"
                 :
                 : "r"(top), "r"(routine)
                 : "memory");
    __builtin_unreachable();
}

}  // namespace processor
