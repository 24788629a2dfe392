// The kind of a combined floating-point fault, shared by both platform
// layers. Only the kinds that trap under the programs' control can have
// caused the fault: the status flags of the masked kinds (denormal operand,
// underflow, inexact result) are sticky and set by ordinary arithmetic, so
// they name nothing. The trapping kinds are tested in the order invalid
// operation, division by zero, overflow, and the first one set names it.
#include "platform.hpp"

std::uint16_t platform_combined_fault_code(unsigned status_flags) {
    if (status_flags & 0x01) return 207;  // invalid operation
    if (status_flags & 0x04) return 200;  // division by zero
    if (status_flags & 0x08) return 205;  // overflow
    return 207;
}
