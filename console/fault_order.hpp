// The kinds of floating-point fault that end a run, in the one order in
// which a set of flags names its fault: invalid operation, division by
// zero, overflow. A step may raise more than one (0 / 0 after an
// overflowing operand, inf - inf beyond the largest double): the first of
// them is the one reported, whether a combined trap brings the flags
// (x86-64's SSE status) or a test after the step reads them (aarch64's
// FPSR, the <cfenv> flags of any other processor). Each processor gives
// the bits of its own three flags.
#pragma once

#include "platform.hpp"

struct fault_flag_bits {
    unsigned invalid_operation;
    unsigned division_by_zero;
    unsigned overflow;
};

// The first fault the flags show; none when they show none of the three.
// The other flags (denormal operand, underflow, inexact) are set by
// ordinary arithmetic and name nothing.
constexpr floating_point_fault first_fault_of_flags(unsigned flags, const fault_flag_bits& bits) {
    const struct {
        unsigned bit;
        floating_point_fault fault;
    } order[] = {
        {bits.invalid_operation, floating_point_fault::invalid_operation},
        {bits.division_by_zero, floating_point_fault::division_by_zero},
        {bits.overflow, floating_point_fault::overflow},
    };
    for (const auto& kind : order)
        if ((flags & kind.bit) != 0) return kind.fault;
    return floating_point_fault::none;
}

// The kind of a combined trap from the flags saved with it. Only the three
// kinds that trap can have caused it; flags that show none of them (the
// system saved no flags) leave it an invalid operation.
constexpr floating_point_fault combined_fault_of_flags(unsigned flags, const fault_flag_bits& bits) {
    floating_point_fault fault = first_fault_of_flags(flags, bits);
    return fault == floating_point_fault::none ? floating_point_fault::invalid_operation : fault;
}
