// The paths of a 64-bit ARM build: NEON, which every 64-bit ARM processor
// has. The portable one comes after it in the list, for the tests and the
// benchmark; the program never takes it, and its link leaves it out.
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
};

}  // namespace

std::span<const scan_path> scan_paths() { return paths; }
