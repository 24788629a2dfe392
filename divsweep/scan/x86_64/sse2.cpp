// The SSE2 path of x86-64, the baseline every x86-64 processor has: two
// divisions to a vector below the switch point; from there on 4 32-bit
// lanes or 8 16-bit lanes to a vector.
#include <immintrin.h>

#include "division.hpp"
#include "kernels.hpp"

namespace {

void divide_candidates_baseline(std::int32_t n, std::int32_t first, std::int32_t last,
                                std::int32_t& smallest, std::int32_t& largest, bool& found) {
    // Eight divisions in flight keep the divider busy.
    constexpr int vectors = block_size / 2;
    const __m128d dividend = _mm_set1_pd(n);
    const __m128d step = _mm_set1_pd(block_size);
    __m128d candidates[vectors];
    for (int v = 0; v < vectors; ++v) {
        double lane = static_cast<double>(first) + 2 * v;
        candidates[v] = _mm_setr_pd(lane, lane + 1);
    }
    for (std::int64_t base = first; base <= last; base += block_size) {
        unsigned divides = 0;
        for (int v = 0; v < vectors; ++v) {
            __m128d quotient = _mm_div_pd(dividend, candidates[v]);
            // |quotient| <= |n| / 2 fits in 32 bits: the conversion is exact
            // truncation and never an invalid operation.
            __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(quotient));
            __m128d exact = _mm_cmpeq_pd(quotient, whole);
            divides |= static_cast<unsigned>(_mm_movemask_pd(exact)) << (2 * v);
            candidates[v] = _mm_add_pd(candidates[v], step);
        }
        divides &= lanes_up_to(last, base);
        if (divides != 0) take_divisors(base, divides, smallest, largest, found);
    }
}

using baseline_vector = lane_vector<4>::type;
constexpr int baseline_lanes_per_step = vectors_per_step * 4;

using baseline_narrow_lanes = narrow_vector<std::uint16_t, 8>::type;
using baseline_narrow_order = narrow_vector<std::int16_t, 8>::type;
constexpr int baseline_narrow_per_step = vectors_per_step * 8;

using baseline_runs =
    run_kernels<baseline_lanes_per_step, lower_lanes_in<baseline_vector>,
                baseline_narrow_per_step,
                sweep_narrow_lanes_in<baseline_narrow_lanes, baseline_narrow_order, 0x8000>, 1023>;

}  // namespace

void scan_candidates_baseline(std::int32_t n, std::int32_t first, std::int32_t last,
                              std::int32_t& smallest, std::int32_t& largest, bool& found,
                              bool narrow) {
    scan_candidates_by(divide_candidates_baseline, baseline_runs{}, n, first, last, smallest,
                       largest, found, narrow);
}
