// The comparisons with zero for the programs, and the kind of a trap.
// A NaN that traps in a comparison is shown end to end by the exception
// report tests, through the probe program.
#include <gtest/gtest.h>

#include <bit>
#include <csignal>
#include <cstdint>
#include <limits>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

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
#if !defined(_WIN32) && defined(__x86_64__)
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

#if defined(__aarch64__)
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

// The flags after each kind of fault, as the test after a floating-point
// step finds them on a core without trap enables; on one whose enables
// stick, the hardware traps first and the test finds nothing.
TEST(floating_point_flags, name_the_first_fault_of_a_step) {
    std::uint64_t control;
    {
        trapping_floating_point traps;
        asm volatile("mrs %0, fpcr" : "=r"(control));
    }
    if ((control & 0x700) == 0x700) GTEST_SKIP() << "this core traps the faults itself";
    const struct {
        double x, y;
        char operation;
        floating_point_fault fault;
    } cases[] = {
        {1e300, 1e300, '*', floating_point_fault::overflow},
        {1.0, 0.0, '/', floating_point_fault::division_by_zero},
        {0.0, 0.0, '/', floating_point_fault::invalid_operation},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), '-',
         floating_point_fault::invalid_operation},
        // A quiet NaN passes through arithmetic without a flag; so do an
        // underflow and an inexact result.
        {std::numeric_limits<double>::quiet_NaN(), 1.0, '*', floating_point_fault::none},
        {1e-300, 1e-300, '*', floating_point_fault::none},
        {1.0, 3.0, '/', floating_point_fault::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.operation << " " << c.y);
        floating_point_fault fault;
        {
            trapping_floating_point traps;
            volatile double x = c.x, y = c.y;
            volatile double result = c.operation == '*' ? x * y : c.operation == '/' ? x / y : x - y;
            (void)result;
            fault = platform_floating_point_fault();
        }
        EXPECT_EQ(fault, c.fault);
    }
}
#endif

}  // namespace

namespace {

#if defined(__x86_64__)
// The exact control every program starts with: SSE 0x1900, x87 0x1332
// (bit 6 of the x87 word is reserved and reads back as 1).
TEST(floating_point_control, is_the_one_the_programs_rely_on) {
    trapping_floating_point control;
    EXPECT_EQ(_mm_getcsr(), 0x1900u);
    unsigned short x87 = 0;
    asm volatile("fnstcw %0" : "=m"(x87));
    EXPECT_EQ(x87 & ~0x40u, 0x1332u);
}
#elif defined(__aarch64__)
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
#endif

}  // namespace
