// The paths of a build for any other processor: the portable one, which
// the program takes, and the model of the AVX-512BW path, for the tests
// and the benchmark.
#include "paths.hpp"

#include "divisor_scan.hpp"

void scan_by_fastest_path(std::int32_t n, std::int32_t first, std::int32_t last,
                          std::int32_t& smallest, std::int32_t& largest, bool& found) {
    scan_candidates_portable(n, first, last, smallest, largest, found, true);
}

namespace {

bool always() { return true; }

const scan_path paths[] = {
    {"portable", scan_candidates_portable, always, 1023},
    {"avx512bw_model", scan_candidates_avx512bw_model, always, 255},
};

}  // namespace

std::span<const scan_path> scan_paths() { return paths; }
