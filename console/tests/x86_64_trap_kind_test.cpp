// The kind of an x86-64 trap under Linux, from the signal's code or, for a
// combined fault, from the SSE status flags saved with it. The Windows
// layer has its own test.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>

#include "console_internal.hpp"

namespace {

TEST(floating_point_traps, the_kind_of_a_trap) {
    const int not_a_floating_point_code = 0;
    const struct {
        int signal_code;
        unsigned status_flags;
        std::uint16_t code;  // the kind, by the code the report gives it
    } cases[] = {
        {FPE_FLTINV, 0x3F, 207},
        {FPE_FLTOVF, 0x21, 205},
        {FPE_FLTDIV, 0x00, 200},
        {FPE_INTDIV, 0x21, 200},
        // A combined fault: the first flag of a trapping kind in the order
        // invalid operation, division by zero, overflow; the flags of the
        // masked kinds (denormal 0x02, underflow 0x10, inexact 0x20) are
        // left over from ordinary arithmetic and name nothing.
        {not_a_floating_point_code, 0x3F, 207},
        {not_a_floating_point_code, 0x3E, 200},
        {not_a_floating_point_code, 0x3C, 200},
        {not_a_floating_point_code, 0x38, 205},
        {not_a_floating_point_code, 0x3A, 205},
        {not_a_floating_point_code, 0x12A, 205},  // as measured after 4 * 1e-310, then an overflow
        {FPE_FLTUND, 0x30, 207},
        {FPE_FLTRES, 0x20, 207},
        {not_a_floating_point_code, 0x1F00 | 0x08, 205},  // the masks are no flags
    };
    for (const auto& c : cases)
        EXPECT_EQ(fault_code(platform_trap_kind(c.signal_code, c.status_flags)), c.code)
            << c.signal_code << " " << c.status_flags;
}

}  // namespace
