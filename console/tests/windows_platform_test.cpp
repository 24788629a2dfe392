// The Windows layer's rules, run as a Windows program: those a test
// machine can show for real (pipes, code-page conversion, the floating-point
// control, the regional settings), and, as decisions on their own, those it
// cannot (a console on a Unicode code page, a combined fault from the SSE
// status flags).
#include <gtest/gtest.h>

#include <windows.h>
#include <xmmintrin.h>

#include <string>

#include "console.hpp"
#include "platform.hpp"
#include "platform_windows.hpp"
#include "trapping_floating_point.hpp"

namespace {

// ---------------------------------------------------------------------------
// The short-write rule.

bool a_console() { return true; }
bool no_console() { return false; }
bool never_asked() {
    ADD_FAILURE() << "the console was asked about a complete write";
    return false;
}

TEST(hand_over, complete_when_every_byte_is_written) {
    EXPECT_TRUE(windows_hand_over_complete(true, 10, 10, never_asked, 0));
    EXPECT_TRUE(windows_hand_over_complete(true, 256, 256, never_asked, 437));
    EXPECT_FALSE(windows_hand_over_complete(false, 10, 10, a_console, 65001));
    EXPECT_FALSE(windows_hand_over_complete(false, 0, 10, a_console, 65001));
}

TEST(hand_over, a_short_write_counts_only_on_a_unicode_console) {
    for (std::uint32_t code_page : {1200u, 1201u, 12000u, 12001u, 65000u, 65001u}) {
        SCOPED_TRACE(code_page);
        EXPECT_TRUE(windows_unicode_code_page(code_page));
        EXPECT_TRUE(windows_hand_over_complete(true, 7, 10, a_console, code_page));
        EXPECT_TRUE(windows_hand_over_complete(true, 0, 10, a_console, code_page));
        // Not a console (a pipe, a file): too few bytes is a failure.
        EXPECT_FALSE(windows_hand_over_complete(true, 7, 10, no_console, code_page));
    }
    for (std::uint32_t code_page : {0u, 437u, 850u, 1252u, 20127u, 65002u, 1199u}) {
        SCOPED_TRACE(code_page);
        EXPECT_FALSE(windows_unicode_code_page(code_page));
        EXPECT_FALSE(windows_hand_over_complete(true, 7, 10, a_console, code_page));
    }
}

// ---------------------------------------------------------------------------
// The combined fault and the other floating-point exceptions.

TEST(floating_point_exceptions, the_kind_of_each) {
    const struct {
        std::uint32_t exception_code;
        std::uint32_t mxcsr;
        std::uint16_t code;
    } cases[] = {
        {EXCEPTION_FLT_INVALID_OPERATION, 0x1900 | 0x3F, 207},
        {EXCEPTION_FLT_OVERFLOW, 0x1900 | 0x21, 205},
        {EXCEPTION_FLT_DIVIDE_BY_ZERO, 0x1900, 200},
        {EXCEPTION_INT_DIVIDE_BY_ZERO, 0x1900 | 0x21, 200},
        // What 64-bit Windows raises for the SSE unit: the first flag set,
        // in the order invalid operation, denormal operand, division by
        // zero, overflow, underflow, inexact.
        {STATUS_FLOAT_MULTIPLE_TRAPS, 0x1900 | 0x3F, 207},
        {STATUS_FLOAT_MULTIPLE_TRAPS, 0x1900 | 0x3E, 206},
        {STATUS_FLOAT_MULTIPLE_TRAPS, 0x1900 | 0x3C, 200},
        {STATUS_FLOAT_MULTIPLE_TRAPS, 0x1900 | 0x28, 205},
        {STATUS_FLOAT_MULTIPLE_FAULTS, 0x1900 | 0x09, 207},
        {STATUS_FLOAT_MULTIPLE_FAULTS, 0x1900 | 0x30, 206},
        {STATUS_FLOAT_MULTIPLE_FAULTS, 0x1900 | 0x20, 207},
        {STATUS_FLOAT_MULTIPLE_FAULTS, 0x1F00 | 0x08, 205},  // the masks are no flags
        // No arithmetic fault: left to the system.
        {EXCEPTION_ACCESS_VIOLATION, 0x1900 | 0x3F, 0},
        {EXCEPTION_BREAKPOINT, 0x1900, 0},
        {STATUS_FLOAT_MULTIPLE_TRAPS + 1, 0x1900 | 0x01, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windows_trap_code(c.exception_code, c.mxcsr), c.code)
            << std::hex << c.exception_code << " " << c.mxcsr;
}

TEST(floating_point_control, is_the_one_the_programs_rely_on) {
    trapping_floating_point control;
    EXPECT_EQ(_mm_getcsr(), 0x1900u);
    unsigned short x87 = 0;
    asm volatile("fnstcw %0" : "=m"(x87));
    EXPECT_EQ(x87 & ~0x40u, 0x1332u);
}

}  // namespace
