// The portable path: integer remainders one by one below the switch point,
// the runs in the compiler's generic vectors, 4 32-bit or 8 16-bit lanes to
// a vector. Built and tested everywhere; what the scan takes where the
// processor has no path of its own. Beside it, the model of the AVX-512BW
// path, for the tests alone.
#include "kernels.hpp"

namespace {

// The portable path's candidates below the switch point: one integer
// remainder each.
void take_remainders_one_by_one(std::int32_t n, std::int32_t first, std::int32_t last,
                                std::int32_t& smallest, std::int32_t& largest, bool& found) {
    for (std::int32_t candidate = first; candidate <= last; ++candidate)
        if (n % candidate == 0) take_divisor(candidate, smallest, largest, found);
}

using portable_vector = lane_vector<4>::type;
constexpr int portable_lanes_per_step = vectors_per_step * 4;

using portable_narrow_lanes = narrow_vector<std::uint16_t, 8>::type;
using portable_narrow_order = portable_narrow_lanes;
constexpr int portable_narrow_per_step = vectors_per_step * 8;

using portable_runs =
    run_kernels<portable_lanes_per_step, lower_lanes_in<portable_vector>,
                portable_narrow_per_step,
                sweep_narrow_lanes_in<portable_narrow_lanes, portable_narrow_order, 0>, 1023>;

// The model of the AVX-512BW path: its runs at 32 lanes of 16 bits, 16 of
// 32, with its limit, its blocks and its alarms, from the same templates
// but compiled for the build's own instruction set, which lowers the wide
// vectors to what it has; its folds looked at in generic vectors, where
// that path has its intrinsics.
using avx512bw_model_runs =
    run_kernels<wide_lanes_per_step, lower_lanes_in<wide_vector, false>, wide_narrow_per_step,
                sweep_narrow_lanes_in<wide_narrow_lanes, wide_narrow_lanes, 0,
                                      wide_steps_per_block,
                                      folds_compared<wide_narrow_lanes, 0>, false>,
                wide_narrow_limit>;

}  // namespace

void scan_candidates_portable(std::int32_t n, std::int32_t first, std::int32_t last,
                              std::int32_t& smallest, std::int32_t& largest, bool& found,
                              bool narrow) {
    scan_candidates_by(take_remainders_one_by_one, portable_runs{}, n, first, last, smallest,
                       largest, found, narrow);
}

void scan_candidates_avx512bw_model(std::int32_t n, std::int32_t first, std::int32_t last,
                                std::int32_t& smallest, std::int32_t& largest, bool& found,
                                bool narrow) {
    scan_candidates_by(take_remainders_one_by_one, avx512bw_model_runs{}, n, first, last, smallest,
                       largest, found, narrow);
}
