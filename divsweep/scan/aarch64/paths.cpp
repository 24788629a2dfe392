// The paths of a 64-bit ARM build: NEON, which every 64-bit ARM processor
// has. The portable one and the model of the AVX-512BW path come after it
// in the list, for the tests and the benchmark; the program never takes
// them, and its link leaves them out.
#include "paths.hpp"

#include "divisor_scan.hpp"

void scan_by_fastest_path(std::int32_t n, std::int32_t first, std::int32_t last,
                          std::int32_t& smallest, std::int32_t& largest, bool& found) {
    // Every 64-bit ARM processor has NEON: nothing to ask.
    scan_candidates_neon(n, first, last, smallest, largest, found, true);
}

namespace {

bool always() { return true; }

const scan_path paths[] = {
    {"neon", scan_candidates_neon, always, 1023},
    {"portable", scan_candidates_portable, always, 1023},
    {"avx512bw_model", scan_candidates_avx512bw_model, always, 255},
};

}  // namespace

std::span<const scan_path> scan_paths() { return paths; }
