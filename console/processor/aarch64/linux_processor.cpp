// The aarch64 part of the Linux layer: FPCR with the trap enables, kept
// where the core implements them and otherwise replaced by the test of
// FPSR after each step, the registers of a signal context, the frame
// records (with signed return addresses) and the switch of stacks.
#include <asm/sigcontext.h>

#include "aarch64_floating_point.hpp"
#include "linux_processor.hpp"

namespace processor {

namespace fp = aarch64_floating_point;

namespace {
// Decided at start-up: whether the trap enables stuck when they were set.
bool enables_stuck = false;
}  // namespace

void load_program_control() {
    fp::load_control(fp::program_control);
    enables_stuck = (fp::read_control() & fp::trap_enables) == fp::trap_enables;
    // The flags are cumulative: what ran before the program names nothing.
    fp::clear_status();
}
void quiet_the_trap() { fp::load_control(fp::quiet_control); }
void load_quiet_control() { fp::load_control(fp::quiet_control); }
bool traps_faults() { return enables_stuck; }
floating_point_fault fault_of_flags() {
    if (enables_stuck) return floating_point_fault::none;
    return first_fault_of_flags(fp::read_status(), fp::fault_flags);
}

floating_point_fault combined_fault(unsigned status_flags) {
    return combined_fault_of_flags(status_flags, fp::fault_flags);
}

// FPSR is in the record of the floating-point registers, one of the
// records that follow each other in the context's reserved space.
unsigned saved_status_flags(const mcontext_t& machine) {
    const unsigned char* at = machine.__reserved;
    const unsigned char* end = at + sizeof machine.__reserved;
    while (at + sizeof(_aarch64_ctx) <= end) {
        const auto* record = reinterpret_cast<const _aarch64_ctx*>(at);
        if (record->magic == 0 || record->size < sizeof(_aarch64_ctx)) break;
        if (record->magic == FPSIMD_MAGIC && at + sizeof(fpsimd_context) <= end)
            return reinterpret_cast<const fpsimd_context*>(at)->fpsr;
        at += record->size;
    }
    return 0;
}
std::uintptr_t saved_stack_pointer(const mcontext_t& machine) {
    return static_cast<std::uintptr_t>(machine.sp);
}
std::uintptr_t saved_frame_pointer(const mcontext_t& machine) {
    return static_cast<std::uintptr_t>(machine.regs[29]);
}
const std::uintptr_t red_zone = 0;
std::uintptr_t frame_pointer_of(_Unwind_Context* context) {
    return _Unwind_GetGR(context, 29);  // x29
}

// x29 holds the address of the record: x29 and x30 stored as a pair.
std::ptrdiff_t frame_record_offset() { return 0; }

// A return address with the signature taken off, where the core signs
// them (xpaclri, in the hint space: a no-op on a core without pointer
// authentication).
std::uintptr_t plain_return_address(std::uintptr_t address) {
    register std::uintptr_t link asm("x30") = address;
    asm("hint #7" : "+r"(link));
    return link;
}

[[noreturn]] void run_on_stack(unsigned char* stack, std::size_t size, void (*routine)()) {
    auto top = reinterpret_cast<std::uintptr_t>(stack) + size;
    asm volatile("mov sp, %0\n\tmov x29, xzr\n\tblr %1\n\tbrk #0"
                 :
                 : "r"(top), "r"(routine)
                 : "memory");
    __builtin_unreachable();
}

}  // namespace processor
