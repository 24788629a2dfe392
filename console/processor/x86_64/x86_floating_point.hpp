// The floating-point control of the x86-64 processor, the same under every
// system: the values the programs run with and the report runs with, how
// they are loaded, and what the SSE status flags of a combined fault name.
// Both platform layers of this processor use it.
#pragma once

#include <cstdint>
#include <xmmintrin.h>

#include "fault_order.hpp"
#include "platform.hpp"

namespace x86_floating_point {

// SSE control and status: invalid operation (bit 7), division by zero
// (bit 9) and overflow (bit 10) unmasked; denormal operand, underflow and
// inexact masked; round to nearest; no flag set.
constexpr unsigned program_sse_control = 0x1900;
// x87 control word: the same three kinds unmasked, extended precision,
// round to nearest.
constexpr unsigned short program_x87_control = 0x1332;
// Every kind masked, for the report: nothing traps.
constexpr unsigned quiet_sse_control = 0x1F80;
constexpr unsigned short quiet_x87_control = 0x137F;

// Status flags of the kinds that trap under the programs' control:
// invalid operation (bit 0), division by zero (bit 2), overflow (bit 3).
constexpr fault_flag_bits fault_flags = {0x01, 0x04, 0x08};

// The SSE control alone: all a trap handler may change before the report,
// which then loads both.
inline void load_sse_control(unsigned sse_control) { _mm_setcsr(sse_control); }

// Both units, the x87 one with its pending exceptions cleared first, so
// that the new word cannot raise one left over from before.
inline void load_control(unsigned sse_control, unsigned short x87_control) {
    _mm_setcsr(sse_control);
    asm volatile("fnclex\n\tfldcw %0" : : "m"(x87_control));
}

// The SSE control and status register as it is, and the x87 control word.
inline unsigned sse_control() { return _mm_getcsr(); }
inline unsigned short x87_control() {
    unsigned short word = 0;
    asm volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}

// The kind of a combined fault, from the SSE status flags: the status
// flags of the masked kinds (denormal operand, underflow, inexact result)
// are sticky and set by ordinary arithmetic, so they name nothing.
constexpr floating_point_fault combined_fault(unsigned status_flags) {
    return combined_fault_of_flags(status_flags, fault_flags);
}

}  // namespace x86_floating_point
