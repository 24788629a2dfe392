// The scan against the plain remainder loop it stands for, on both paths,
// under the floating-point control every program runs with, so that a lane
// that divided by zero or made an invalid operation would trap.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <random>
#include <vector>

#include "divisor_scan.hpp"
#include "trapping_floating_point.hpp"

namespace {

struct divisors {
    std::int32_t smallest = 0;
    std::int32_t largest = 0;
    bool found = false;
    bool operator==(const divisors&) const = default;
};

void PrintTo(const divisors& d, std::ostream* out) {
    *out << (d.found ? "found" : "none") << ", min " << d.smallest << ", max " << d.largest;
}

// The loop the scan stands for: one remainder per candidate.
divisors plain_loop(std::int32_t n, std::int32_t first, std::int32_t last, divisors d) {
    for (std::int64_t i = first; i <= last; ++i) {
        if (n % i == 0) {
            d.found = true;
            if (d.smallest == 0) d.smallest = static_cast<std::int32_t>(i);
            d.largest = static_cast<std::int32_t>(i);
        }
    }
    return d;
}

// What a full scan of a large n must find, by remainders up to the square
// root: the smallest divisor and its cofactor, the largest.
divisors expected_full_scan(std::int32_t n) {
    for (std::int32_t i = 2; static_cast<std::int64_t>(i) * i <= n; ++i)
        if (n % i == 0) return {i, n / i, true};
    return {};
}

using path_function = void (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t&,
                               std::int32_t&, bool&);

struct scan_path {
    const char* name;
    path_function scan;
    bool (*usable)();
};

const scan_path paths[] = {
    {"avx2", scan_candidates_avx2, avx2_usable},
    {"baseline", scan_candidates_baseline, [] { return true; }},
};

void PrintTo(const scan_path& path, std::ostream* out) { *out << path.name; }

TEST(floating_point_control, traps_a_division_by_zero) {
    trapping_floating_point control;
    EXPECT_EXIT(
        {
            volatile double zero = 0.0;
            volatile double quotient = 1.0 / zero;
            (void)quotient;
            std::exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
}

class divisor_scan : public testing::TestWithParam<scan_path> {
public:
    void SetUp() override {
        if (!GetParam().usable()) GTEST_SKIP() << "this processor lacks " << GetParam().name;
    }

    divisors scan(std::int32_t n, std::int32_t first, std::int32_t last, divisors d = {}) {
        trapping_floating_point control;
        GetParam().scan(n, first, last, d.smallest, d.largest, d.found);
        return d;
    }
};

TEST_P(divisor_scan, every_n_up_to_some_thousands) {
    for (std::int32_t n = 3; n <= 10000; ++n) {
        ASSERT_EQ(scan(n, 2, n - 1), plain_loop(n, 2, n - 1, {})) << "n = " << n;
    }
}

TEST_P(divisor_scan, random_n_below_2_to_the_20_in_full) {
    std::mt19937 random(20);
    std::uniform_int_distribution<std::int32_t> below(3, (1 << 20) - 1);
    for (int round = 0; round < 60; ++round) {
        std::int32_t n = below(random);
        ASSERT_EQ(scan(n, 2, n - 1), plain_loop(n, 2, n - 1, {})) << "n = " << n;
    }
}

// Stretches of the candidates of a large n, where the quotient is large,
// near the square root, near n / 2 and near n - 1, scanned in increasing
// order, the findings carried from one stretch to the next.
void compare_stretches(divisor_scan& test, std::int32_t n, std::int32_t width) {
    std::int32_t root = 1;
    while (static_cast<std::int64_t>(root + 1) * (root + 1) <= n) ++root;
    std::vector<std::int32_t> starts = {2, root - width / 2, n / 3 - width / 2, n / 2 - width / 2,
                                        n - width};
    divisors scanned, plain;
    std::int32_t done = 1;  // the last candidate already scanned
    for (std::int32_t start : starts) {
        std::int32_t first = std::max(start, done + 1);
        std::int32_t last = std::min<std::int64_t>(static_cast<std::int64_t>(start) + width - 1, n - 1);
        if (first > last) continue;
        scanned = test.scan(n, first, last, scanned);
        plain = plain_loop(n, first, last, plain);
        ASSERT_EQ(scanned, plain) << "n = " << n << ", candidates " << first << " to " << last;
        done = last;
    }
}

TEST_P(divisor_scan, stretches_of_random_n_up_to_2_to_the_31) {
    std::mt19937 random(31);
    std::uniform_int_distribution<std::int32_t> up_to(3, 2147483647);
    for (int round = 0; round < 1000; ++round) {
        ASSERT_NO_FATAL_FAILURE(compare_stretches(*this, up_to(random), 601));
    }
    // Divisors at the edges of the stretches: squares of primes near 46340,
    // products of two large primes, 2^31 - 1 and its neighbour.
    for (std::int32_t n : {2147117569, 2146190929, 2144523481, 2146654199, 2147395591,
                           2147302921, 2147483647, 2147483646, 2147483645}) {
        ASSERT_NO_FATAL_FAILURE(compare_stretches(*this, n, 601));
    }
}

TEST_P(divisor_scan, full_scan_of_a_square_of_a_prime_near_46340) {
    std::int32_t n = 46337 * 46337;
    divisors expected = expected_full_scan(n);
    ASSERT_EQ(expected, (divisors{46337, 46337, true}));
    EXPECT_EQ(scan(n, 2, n - 1), expected);
}

TEST_P(divisor_scan, full_scan_of_a_number_with_a_large_smallest_divisor) {
    std::int32_t n = 46327 * 46337;
    divisors expected = expected_full_scan(n);
    ASSERT_EQ(expected, (divisors{46327, 46337, true}));
    EXPECT_EQ(scan(n, 2, n - 1), expected);
}

INSTANTIATE_TEST_SUITE_P(path, divisor_scan, testing::ValuesIn(paths),
                         [](const testing::TestParamInfo<scan_path>& info) {
                             return std::string(info.param.name);
                         });

// The whole scan as the program calls it: nothing tried for n of 2 or
// less, the findings of the loop otherwise, and the candidate left as the
// loop leaves it.
TEST(scan_divisors, as_the_loop) {
    struct a_case {
        std::int32_t n;
        std::int32_t candidate_after;
        divisors after;
    };
    // Before each scan: smallest 0, largest 77 (left from before), none found.
    const a_case cases[] = {
        {-2147483648, 2, {0, 77, false}}, {-9, 2, {0, 77, false}}, {0, 2, {0, 77, false}},
        {2, 2, {0, 77, false}},           {3, 3, {0, 77, false}},  {4, 4, {2, 2, true}},
        {12, 12, {2, 6, true}},           {97, 97, {0, 77, false}},
    };
    for (const a_case& c : cases) {
        trapping_floating_point control;
        std::int32_t candidate = 0;
        divisors d{0, 77, false};
        scan_divisors(c.n, candidate, d.smallest, d.largest, d.found);
        EXPECT_EQ(d, c.after) << "n = " << c.n;
        EXPECT_EQ(candidate, c.candidate_after) << "n = " << c.n;
    }
}

}  // namespace
