// The floating-point control of aarch64 and the kind of a trap where the
// core keeps the trap enables.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>

#include "console_internal.hpp"
#include "trapping_floating_point.hpp"

namespace {

TEST(floating_point_traps, the_kind_of_a_trap) {
    const int not_a_floating_point_code = 0;
    const struct {
        int signal_code;
        unsigned status_flags;  // FPSR
        std::uint16_t code;
    } cases[] = {
        {FPE_FLTINV, 0x9F, 207},
        {FPE_FLTOVF, 0x10, 205},
        {FPE_FLTDIV, 0x00, 200},
        // A combined fault: the first flag of a trapping kind in the order
        // invalid operation (0x01), division by zero (0x02), overflow
        // (0x04); input denormal 0x80, underflow 0x08 and inexact 0x10 are
        // left over from ordinary arithmetic and name nothing; the
        // condition flags above them are no floating-point flags at all.
        {not_a_floating_point_code, 0x9F, 207},
        {not_a_floating_point_code, 0x9E, 200},
        {not_a_floating_point_code, 0x9C, 205},
        {not_a_floating_point_code, 0x14, 205},
        {not_a_floating_point_code, 0xF0000000 | 0x04, 205},
        {FPE_FLTUND, 0x18, 207},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fault_code(platform_trap_kind(c.signal_code, c.status_flags)), c.code)
            << c.signal_code << " " << c.status_flags;
}

// Round to nearest, no flush to zero, the three trap enables set where the
// core keeps them and all of FPCR 0 where it keeps none; no flag left set.
TEST(floating_point_control, is_the_one_the_programs_rely_on) {
    std::uint64_t control, status;
    {
        volatile double inexact = 1.0;
        inexact = inexact / 3.0;  // a flag left over from before
        trapping_floating_point traps;
        asm volatile("mrs %0, fpcr\n\tmrs %1, fpsr" : "=r"(control), "=r"(status));
    }
    EXPECT_TRUE(control == 0x700 || control == 0) << std::hex << control;
    EXPECT_EQ(status, 0u);
}

}  // namespace
