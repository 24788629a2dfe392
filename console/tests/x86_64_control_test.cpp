// The floating-point control of x86-64, under either system.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include "trapping_floating_point.hpp"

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
