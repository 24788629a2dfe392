// The kind of a combined floating-point fault, shared by both platform
// layers: the SSE status flags are tested from invalid operation to inexact
// result, and the first one set names the fault.
#include "platform.hpp"

std::uint16_t platform_combined_fault_code(unsigned status_flags) {
    if (status_flags & 0x01) return 207;  // invalid operation
    if (status_flags & 0x02) return 206;  // denormal operand
    if (status_flags & 0x04) return 200;  // division by zero
    if (status_flags & 0x08) return 205;  // overflow
    if (status_flags & 0x10) return 206;  // underflow
    if (status_flags & 0x20) return 207;  // inexact result
    return 207;
}
