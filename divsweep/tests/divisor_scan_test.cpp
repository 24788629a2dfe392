// The scan against the plain remainder loop it stands for, on every path
// of the processor, under the floating-point control every program runs
// with, so that a lane that divided by zero, overflowed or made an invalid
// operation would trap; where the processor has no traps, the flags of
// those faults must still be clear after each scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <csignal>
#include <cstdint>
#include <random>
#include <string>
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

// The divisors of n from 2 to its square root, by remainders.
std::vector<std::int32_t> small_divisors(std::int32_t n) {
    std::vector<std::int32_t> found;
    for (std::int32_t i = 2; static_cast<std::int64_t>(i) * i <= n; ++i)
        if (n % i == 0) found.push_back(i);
    return found;
}

// What the plain loop finds on a full scan of a large n, known without
// running it: the smallest divisor, at most the square root, and its
// cofactor, the largest.
divisors expected_full_scan(std::int32_t n) {
    std::vector<std::int32_t> below_root = small_divisors(n);
    if (below_root.empty()) return {};
    return {below_root.front(), n / below_root.front(), true};
}

// Each path of the build as the program takes it, 16-bit lanes where they
// fit, and with 32-bit lanes only, so that both kernels meet every case.
struct scan_case {
    scan_path path;
    bool narrow;
    std::string name;
};

std::vector<scan_case> cases_of_every_path() {
    std::vector<scan_case> cases;
    for (const scan_path& path : scan_paths()) {
        cases.push_back({path, true, path.name});
        cases.push_back({path, false, std::string(path.name) + "_32_bit_lanes"});
    }
    return cases;
}

// The faults that must never arise in a scan.
constexpr int faults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

void PrintTo(const scan_case& c, std::ostream* out) { *out << c.name; }

// Where the processor takes the trap enables, a fault kills; where it does
// not (most 64-bit ARM cores, and the emulator), its flag stays raised for
// the test after each scan to see.
TEST(floating_point_control, traps_or_flags_a_division_by_zero) {
    trapping_floating_point control;
    if ((fegetexcept() & FE_DIVBYZERO) == 0) {
        std::feclearexcept(FE_ALL_EXCEPT);
        volatile double zero = 0.0;
        volatile double quotient = 1.0 / zero;
        (void)quotient;
        EXPECT_EQ(std::fetestexcept(faults), FE_DIVBYZERO);
        return;
    }
    EXPECT_EXIT(
        {
            volatile double zero = 0.0;
            volatile double quotient = 1.0 / zero;
            (void)quotient;
            std::exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
}

class divisor_scan : public testing::TestWithParam<scan_case> {
public:
    void SetUp() override {
        if (!GetParam().path.usable())
            GTEST_SKIP() << "this processor, or its system, cannot run the " << GetParam().path.name
                         << " path";
    }

    divisors scan(std::int32_t n, std::int32_t first, std::int32_t last, divisors d = {}) {
        trapping_floating_point control;
        std::feclearexcept(FE_ALL_EXCEPT);
        GetParam().path.scan(n, first, last, d.smallest, d.largest, d.found, GetParam().narrow);
        EXPECT_EQ(std::fetestexcept(faults), 0)
            << "n = " << n << ", candidates " << first << " to " << last;
        return d;
    }
};

TEST_P(divisor_scan, every_n_up_to_20000) {
    for (std::int32_t n = 3; n <= 20000; ++n) {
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

struct window {
    std::int64_t first;
    std::int64_t last;
};

// Windows of the candidates of a large n where the scan changes its ways or
// a run of equal quotients begins or ends: the first candidates, around
// the square root and the switch point, at run boundaries n / k (n / 2
// among them), at the last candidates, and around the divisors d below the
// square root and their cofactors n / d. Windows begin or end right at
// such a place, or hold it inside; some ending at a cofactor hold a whole
// number of steps of its run, where it falls in a step of the lanes rather
// than in the tail after them.
std::vector<window> windows_of(std::int32_t n, std::mt19937& random) {
    auto up_to = [&](std::int64_t most) {
        return std::uniform_int_distribution<std::int64_t>(0, most)(random);
    };
    std::vector<window> windows;
    auto around = [&](std::int64_t at) {
        windows.push_back({at - up_to(300), at + up_to(300)});
        windows.push_back({at - up_to(5000), at});
        windows.push_back({at, at + up_to(300)});
    };
    windows.push_back({2, 2 + up_to(600)});
    std::int64_t root = 1;
    while ((root + 1) * (root + 1) <= n) ++root;
    around(root);
    std::int64_t switch_point = run_switch_point(n);
    around(switch_point);
    for (std::int64_t k : {std::int64_t{2}, std::int64_t{3}, std::int64_t{5},
                           1 + up_to(n / switch_point)}) {
        around(n / k);
        around(n / k + 1);
    }
    windows.push_back({n - 1 - up_to(5000), n - 1});
    std::vector<std::int32_t> below_root = small_divisors(n);
    if (!below_root.empty()) {
        std::int32_t some[] = {below_root.front(), below_root.back(),
                               below_root[up_to(below_root.size() - 1)]};
        for (std::int32_t d : some) {
            around(d);
            around(n / d);
            std::int64_t steps = 1 + up_to(100);
            windows.push_back({n / d - 64 * steps + 1, n / d});
        }
    }
    for (window& w : windows) {
        w.first = std::max<std::int64_t>(w.first, 2);
        w.last = std::min<std::int64_t>(w.last, n - 1);
    }
    std::erase_if(windows, [](const window& w) { return w.first > w.last; });
    std::sort(windows.begin(), windows.end(),
              [](const window& a, const window& b) { return a.first < b.first; });
    return windows;
}

// The windows in increasing order of their first candidate, the findings
// carried from one to the next, against the plain loop doing the same.
void compare_windows(divisor_scan& test, std::int32_t n, std::mt19937& random) {
    divisors scanned, plain;
    for (const window& w : windows_of(n, random)) {
        auto first = static_cast<std::int32_t>(w.first);
        auto last = static_cast<std::int32_t>(w.last);
        scanned = test.scan(n, first, last, scanned);
        plain = plain_loop(n, first, last, plain);
        ASSERT_EQ(scanned, plain) << "n = " << n << ", candidates " << first << " to " << last;
    }
}

TEST_P(divisor_scan, windows_of_random_n_up_to_2_to_the_31) {
    std::mt19937 random(31);
    std::uniform_int_distribution<std::int32_t> up_to(3, 2147483647);
    for (int round = 0; round < 1000; ++round) {
        ASSERT_NO_FATAL_FAILURE(compare_windows(*this, up_to(random), random));
    }
    // Numbers with a known divisor, from small to near the square root,
    // whose cofactors fall anywhere among the runs.
    for (int round = 0; round < 400; ++round) {
        std::int32_t d = std::uniform_int_distribution<std::int32_t>(2, 46340)(random);
        std::int32_t m = std::uniform_int_distribution<std::int32_t>(d, 2147483647 / d)(random);
        ASSERT_NO_FATAL_FAILURE(compare_windows(*this, d * m, random));
    }
    // Squares of primes near 46340, products of two large primes, 2^31 - 1
    // and its neighbours, powers of two.
    for (std::int32_t n : {2147117569, 2146190929, 2144523481, 2146654199, 2147395591,
                           2147302921, 2147483647, 2147483646, 2147483645, 1073741824,
                           1 << 29}) {
        ASSERT_NO_FATAL_FAILURE(compare_windows(*this, n, random));
    }
}

// Where the 16-bit lanes take a run and where they give it back: quotients
// 255 and 256 (the last and first beyond the limit of 256 lanes a step,
// AVX-512BW and its model), 511 and 512 (the same for 128 lanes a step,
// AVX2), 1023 and 1024 (for 64 lanes a step: the x86 baseline, NEON, the
// portable path), in windows ending at the divisor c = n / q. A divisor
// always ends its run (n - q*I is 0 only at I = n / q), so in a window of
// exactly 256 candidates it lies in the last lane of the AVX-512BW step;
// with 255 all go one by one; with 257 it is the first candidate after a
// whole step. The same for the 128, 127 and 129 of AVX2 and the 64, 63 and
// 65 of the others. Longer windows end in the last step of one block (128
// steps for AVX-512BW, 32 for the others), or of a second block one step
// long.
TEST_P(divisor_scan, where_16_bit_lanes_begin_and_end) {
    for (std::int32_t q : {255, 256, 511, 512, 1023, 1024}) {
        for (std::int32_t length : {256, 255, 257, 128, 127, 129, 64, 63, 65, 512, 256 * 128,
                                    256 * 129, 128 * 32, 128 * 33, 64 * 32, 64 * 33}) {
            std::int32_t c = 2147483647 / q - 7;
            std::int32_t n = q * c;
            divisors expected = plain_loop(n, c - length + 1, c, {});
            ASSERT_TRUE(expected.found);
            EXPECT_EQ(scan(n, c - length + 1, c), expected)
                << "q = " << q << ", " << length << " candidates";
            // Without the divisor.
            EXPECT_EQ(scan(n, c - length, c - 1), plain_loop(n, c - length, c - 1, {}))
                << "q = " << q << ", " << length << " candidates before the divisor";
        }
    }
}

// A remainder that is a multiple of 2^16 looks like 0 to a 16-bit lane: a
// false alarm, its lane tried again. Here lane 0 of the first step holds
// one (8 x 2^16). At the limit of the path that alarm comes; one past the
// limit the 32-bit lanes take the run and raise none. A 16-bit step that
// vanished modulo 2^16 (q one past the limit) would leave the lane at 0 and
// raise the alarm block after block.
TEST_P(divisor_scan, false_alarms_only_where_16_bit_lanes_fit) {
    const std::int32_t limit = GetParam().path.narrow_limit;
    for (std::int32_t q : {limit, limit + 1}) {
        const std::int32_t alarm = 8 << 16;
        std::int32_t first = (2147483647 - alarm) / q - 1000;
        std::int32_t n = q * first + alarm;
        // The run of q from `first` on, but its divisor at the end.
        std::int32_t last = first + alarm / q - 1;
        std::uint64_t before = candidates_tried_again();
        EXPECT_EQ(scan(n, first, last), divisors{}) << "q = " << q;
        bool alarmed = candidates_tried_again() != before;
        EXPECT_EQ(alarmed, GetParam().narrow && q == limit) << "q = " << q;
    }
}

// A lane's low half comes back to 0 every 2^16 / gcd(step, 2^16) steps, so
// the lane of a run's divisor raises false alarms in the blocks before the
// divisor's, and, when that period is shorter than a block, at earlier
// steps of the divisor's own block: each is settled by the lane's exact
// remainders, which must take the divisor alone, in its own step. Even
// quotients give the shortest periods (q = 128: every other step with 256
// lanes a step). The windows end at the divisor c = n / q and hold a whole
// number of steps of every path (a multiple of 256 candidates), so that
// the divisor lies in the last lane of the last step, a few blocks in; or
// they end one candidate before it, where the same alarms hold no divisor.
TEST_P(divisor_scan, alarms_of_a_divisors_lane) {
    for (std::int32_t q : {2, 3, 4, 6, 64, 96, 128}) {
        std::int32_t c = 2147483647 / q - 11;
        std::int32_t n = q * c;
        // The run of q ends at c, and none of these windows leaves it.
        std::int32_t run = n / q - n / (q + 1);
        for (std::int32_t steps : {128 * 3 + 3, 128 * 2, 128 + 1, 7}) {
            std::int32_t length = std::min(256 * steps, (run - 1) / 256 * 256);
            divisors expected = plain_loop(n, c - length + 1, c, {});
            ASSERT_EQ(expected, (divisors{c, c, true}));
            std::uint64_t before = candidates_tried_again();
            EXPECT_EQ(scan(n, c - length + 1, c), expected)
                << "q = " << q << ", " << length << " candidates up to the divisor";
            // The divisor's own block, at least, was gone through again.
            EXPECT_GT(candidates_tried_again(), before) << "q = " << q << ", " << length;
            EXPECT_EQ(scan(n, c - length, c - 1), divisors{})
                << "q = " << q << ", " << length << " candidates before the divisor";
        }
    }
}

// Full scans of the largest numbers, whose plain loop takes seconds: what
// it finds is known from the divisors below the square root.
TEST_P(divisor_scan, full_scans) {
    const struct {
        std::int32_t n;
        divisors expected;
    } cases[] = {
        {46337 * 46337, {46337, 46337, true}},       // a square of a prime near 46341
        {46327 * 46327, {46327, 46327, true}},
        {46327 * 46337, {46327, 46337, true}},       // primes on either side of the root
        {2147483646, {2, 1073741823, true}},
        {1 << 30, {2, 1 << 29, true}},
        {2147483647, {}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(expected_full_scan(c.n), c.expected) << "n = " << c.n;
        EXPECT_EQ(scan(c.n, 2, c.n - 1), c.expected) << "n = " << c.n;
    }
}

INSTANTIATE_TEST_SUITE_P(path, divisor_scan, testing::ValuesIn(cases_of_every_path()),
                         [](const testing::TestParamInfo<scan_case>& info) {
                             return info.param.name;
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
        {-2147483648, 2, {0, 77, false}},
        {-9, 2, {0, 77, false}},
        {0, 2, {0, 77, false}},
        {2, 2, {0, 77, false}},
        {3, 3, {0, 77, false}},
        {4, 4, {2, 2, true}},
        {12, 12, {2, 6, true}},
        {97, 97, {0, 77, false}},
        {2147483646, 2147483646, {2, 1073741823, true}},
        {2147483647, 2147483647, {0, 77, false}},
    };
    for (const a_case& c : cases) {
        trapping_floating_point control;
        std::feclearexcept(FE_ALL_EXCEPT);
        std::int32_t candidate = 0;
        divisors d{0, 77, false};
        scan_divisors(c.n, candidate, d.smallest, d.largest, d.found);
        EXPECT_EQ(std::fetestexcept(faults), 0) << "n = " << c.n;
        EXPECT_EQ(d, c.after) << "n = " << c.n;
        EXPECT_EQ(candidate, c.candidate_after) << "n = " << c.n;
    }
}

}  // namespace
