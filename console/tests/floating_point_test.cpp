// The comparisons with zero for the programs, and the kind of a trap.
// A NaN that traps in a comparison is shown end to end by the exception
// report tests, through the probe program.
#include <gtest/gtest.h>

#include <bit>
#include <csignal>
#include <cstdint>
#include <limits>
#include <xmmintrin.h>

#include "console_internal.hpp"
#include "trapping_floating_point.hpp"

namespace {

TEST(comparison_with_zero, ordered_compares) {
    struct sign_case {
        double value;
        bool zero, negative, positive;
    };
    const sign_case cases[] = {
        {0.0, true, false, false},
        {-0.0, true, false, false},
        {5e-324, false, false, true},
        {-5e-324, false, true, false},
        {-2.5, false, true, false},
        {std::numeric_limits<double>::infinity(), false, false, true},
        {-std::numeric_limits<double>::infinity(), false, true, false},
    };
    for (const sign_case& c : cases) {
        SCOPED_TRACE(c.value);
        bool zero, negative, positive;
        {
            trapping_floating_point traps;
            zero = is_zero(c.value);
            negative = is_negative(c.value);
            positive = is_positive(c.value);
        }
        EXPECT_EQ(zero, c.zero);
        EXPECT_EQ(negative, c.negative);
        EXPECT_EQ(positive, c.positive);
    }
}

// The report's code of each kind of fault.
TEST(floating_point_traps, the_code_of_each_kind) {
    EXPECT_EQ(fault_code(floating_point_fault::invalid_operation), 207);
    EXPECT_EQ(fault_code(floating_point_fault::overflow), 205);
    EXPECT_EQ(fault_code(floating_point_fault::division_by_zero), 200);
}

// The signal codes of Linux; the Windows layer has its own test.
#ifndef _WIN32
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
#endif

}  // namespace

namespace {

// The exact control every program starts with: SSE 0x1900, x87 0x1332
// (bit 6 of the x87 word is reserved and reads back as 1).
TEST(floating_point_control, is_the_one_the_programs_rely_on) {
    trapping_floating_point control;
    EXPECT_EQ(_mm_getcsr(), 0x1900u);
    unsigned short x87 = 0;
    asm volatile("fnstcw %0" : "=m"(x87));
    EXPECT_EQ(x87 & ~0x40u, 0x1332u);
}

}  // namespace
