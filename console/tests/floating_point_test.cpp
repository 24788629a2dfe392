// The comparisons with zero for the programs, and the kind of a trap.
// A NaN that traps in a comparison is shown end to end by the exception
// report tests, through the probe program.
#include <gtest/gtest.h>

#include <bit>
#include <csignal>
#include <cstdint>
#include <limits>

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

}  // namespace
