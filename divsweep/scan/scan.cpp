// What the paths share outside their kernels: the switch point, the count
// of candidates tried again, and the whole scan as the program calls it.
#include <algorithm>

#include "divisor_scan.hpp"
#include "paths.hpp"

// Counted by the kernels of every path (kernels.hpp).
std::uint64_t tried_again = 0;

namespace {

std::int32_t square_root(std::int64_t x) {
    std::int64_t root = 0;
    for (std::int64_t bit = std::int64_t{1} << 20; bit > 0; bit >>= 1)
        if ((root + bit) * (root + bit) <= x) root += bit;
    return static_cast<std::int32_t>(root);
}

}  // namespace

std::uint64_t candidates_tried_again() { return tried_again; }

// A run at candidate I is about I^2 / n candidates long: from 8 times the
// square root on, runs fill at least one AVX2 step (64 lanes) and two
// steps of 32 lanes (the x86 baseline, NEON), and the lanes take over.
// Below it most candidates would go one by one in the tails, where the
// vector division is faster. Both
// parts of the scan cost under a millisecond for any switch from 4 to 16
// times the root; the subtractions at the far end take the rest.
std::int32_t run_switch_point(std::int32_t n) {
    if (n < 3) return 2;
    return std::max(2, 8 * square_root(n));
}

void scan_divisors(std::int32_t n, std::int32_t& candidate, std::int32_t& smallest,
                   std::int32_t& largest, bool& found) {
    candidate = 2;
    if (n < 3) return;
    scan_by_fastest_path(n, 2, n - 1, smallest, largest, found);
    candidate = n;
}
