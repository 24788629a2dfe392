// The floating-point control of the Linux layer and the test of the flags
// after each step, whatever the processor: a program starts rounding to
// nearest with no flag set, and the flags name the first fault of a step.
#include <gtest/gtest.h>

#include <cfenv>
#include <limits>

#include "linux_processor.hpp"
#include "trapping_floating_point.hpp"

namespace {

// The flags are cumulative: none left over from before the program names
// a fault.
TEST(floating_point_control, rounds_to_nearest_with_no_flag_set) {
    volatile double inexact = 1.0;
    inexact = inexact / 3.0;  // a flag left over from before
    int rounding, flags;
    {
        trapping_floating_point traps;
        rounding = std::fegetround();
        flags = std::fetestexcept(FE_ALL_EXCEPT);
    }
    EXPECT_EQ(rounding, FE_TONEAREST);
    EXPECT_EQ(flags, 0);
}

// The flags after each kind of fault, as the test after a floating-point
// step finds them where the processor does not trap (an aarch64 core
// without trap enables, a processor with flags alone); where it traps, the
// hardware stops first and the test finds nothing.
TEST(floating_point_flags, name_the_first_fault_of_a_step) {
    bool traps_itself;
    {
        trapping_floating_point traps;
        traps_itself = processor::traps_faults();
    }
    if (traps_itself) GTEST_SKIP() << "this processor traps the faults itself";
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

}  // namespace
