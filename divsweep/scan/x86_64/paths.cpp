// The paths of an x86-64 build: AVX-512BW where the processor has it and
// the system saves its registers, else AVX2 where it has that, else the
// SSE2 baseline every x86-64 processor has. The portable one and the model
// of the AVX-512BW path come after them in the list, for the tests and the
// benchmark; the program never takes them.
#include "paths.hpp"

#include "divisor_scan.hpp"

void scan_by_fastest_path(std::int32_t n, std::int32_t first, std::int32_t last,
                          std::int32_t& smallest, std::int32_t& largest, bool& found) {
    if (avx512_usable())
        scan_candidates_avx512(n, first, last, smallest, largest, found, true);
    else if (avx2_usable())
        scan_candidates_avx2(n, first, last, smallest, largest, found, true);
    else
        scan_candidates_baseline(n, first, last, smallest, largest, found, true);
}

namespace {

bool always() { return true; }

// In the order of the choice above.
const scan_path paths[] = {
    {"avx512bw", scan_candidates_avx512, avx512_usable, 255},
    {"avx2", scan_candidates_avx2, avx2_usable, 511},
    {"baseline", scan_candidates_baseline, always, 1023},
    {"portable", scan_candidates_portable, always, 1023},
    {"avx512bw_model", scan_candidates_avx512bw_model, always, 255},
};

}  // namespace

std::span<const scan_path> scan_paths() { return paths; }
