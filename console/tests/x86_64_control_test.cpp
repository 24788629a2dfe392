// The floating-point control of x86-64, under either system.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cstdint>
#include <string_view>

#include "platform.hpp"
#include "trapping_floating_point.hpp"

namespace {

unsigned short x87_control_word() {
    unsigned short x87 = 0;
    asm volatile("fnstcw %0" : "=m"(x87));
    return x87 & ~0x40u;
}

// The exact control every program starts with: SSE 0x1900, x87 0x1332
// (bit 6 of the x87 word is reserved and reads back as 1).
TEST(floating_point_control, is_the_one_the_programs_rely_on) {
    trapping_floating_point control;
    EXPECT_EQ(_mm_getcsr(), 0x1900u);
    EXPECT_EQ(x87_control_word(), 0x1332u);
}

}  // namespace

// What the layer calls of the system or of the C library leaves the
// program's control as it was, status flags included: the Windows layer
// hands that code the standard control and puts the program's back; under
// Linux the convention itself keeps the control fields across a call.
TEST(floating_point_control, is_the_programs_again_after_each_call_of_the_layer) {
    const struct {
        const char* name;
        void (*call)();
    } calls[] = {
        {"bind the standard handles", [] { platform_bind_standard_handles(); }},
        {"write nothing", [] { platform_write(2, nullptr, 0); }},
        {"the decimal separator", [] { platform_decimal_separator(); }},
        {"the tick count", [] { platform_tick_count(); }},
        {"the text's code page", [] { platform_text_code_page(); }},
        {"a conversion",
         [] {
             char into[8];
             platform_convert_text(std::string_view("abc"), 1252, 850, into, sizeof into);
         }},
        {"the stack bounds",
         [] {
             std::uintptr_t low = 0, high = 0;
             platform_stack_bounds(&low, &high);
         }},
    };
    trapping_floating_point control;
    for (const auto& c : calls) {
        c.call();
        EXPECT_EQ(_mm_getcsr(), 0x1900u) << c.name;
        EXPECT_EQ(x87_control_word(), 0x1332u) << c.name;
    }
}
