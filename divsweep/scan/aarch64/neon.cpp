// The NEON path, which every 64-bit ARM processor has: two divisions to a
// vector below the switch point; from there on 4 32-bit lanes or 8 16-bit
// lanes to a vector, in NEON's own types.
#include <arm_neon.h>

#include "division.hpp"
#include "kernels.hpp"

namespace {

// Two candidates to a vector, eight divisions in flight, as in the x86
// baseline. Each operation keeps to the rules of division.hpp:
// - vdivq_f64 divides a finite n by candidates of 2 or more, below 2^31 +
//   block_size: no division by zero, no invalid operation; the quotient
//   lies between n / (n + block_size) and n / 2, neither overflowing nor
//   tiny (so flushing denormals to zero, were it on, changes nothing);
// - vrndq_f64 truncates toward zero whatever the rounding mode, and for a
//   finite operand signals nothing, not even inexact;
// - vceqq_f64 is a quiet compare: only a signalling NaN, which never
//   arises here, would make it an invalid operation;
// - vaddq_f64 steps whole numbers below 2^31 + 2 * block_size: exact.
// NEON has no mask of the lanes' signs: each compare, all ones or all
// zeros per lane, is ANDed with that lane's own bit of the block's mask,
// and the two halves of the ORed marks are ORed at the end of the step.
void divide_candidates_neon(std::int32_t n, std::int32_t first, std::int32_t last,
                            std::int32_t& smallest, std::int32_t& largest, bool& found) {
    constexpr int vectors = block_size / 2;
    const float64x2_t dividend = vdupq_n_f64(n);
    const float64x2_t step = vdupq_n_f64(block_size);
    float64x2_t candidates[vectors];
    uint64x2_t lane_bits[vectors];
    for (int v = 0; v < vectors; ++v) {
        double lane = static_cast<double>(first) + 2 * v;
        candidates[v] = float64x2_t{lane, lane + 1};
        lane_bits[v] = uint64x2_t{std::uint64_t{1} << (2 * v), std::uint64_t{2} << (2 * v)};
    }
    for (std::int64_t base = first; base <= last; base += block_size) {
        uint64x2_t marks = vdupq_n_u64(0);
#pragma GCC unroll 8
        for (int v = 0; v < vectors; ++v) {
            float64x2_t quotient = vdivq_f64(dividend, candidates[v]);
            float64x2_t whole = vrndq_f64(quotient);
            uint64x2_t exact = vceqq_f64(quotient, whole);
            marks = vorrq_u64(marks, vandq_u64(exact, lane_bits[v]));
            candidates[v] = vaddq_f64(candidates[v], step);
        }
        unsigned divides =
            static_cast<unsigned>(vgetq_lane_u64(marks, 0) | vgetq_lane_u64(marks, 1));
        divides &= lanes_up_to(last, base);
        if (divides != 0) take_divisors(base, divides, smallest, largest, found);
    }
}

// NEON's own type, so that the fold below can take an across-vector
// maximum; the lanes' arithmetic is the same modular subtraction and OR.
using neon_vector = uint32x4_t;
constexpr int neon_lanes_per_step = vectors_per_step * 4;

// Read as unsigned, a lane has its sign bit set exactly when it is 2^31 or
// more, and some lane is that exactly when the largest is: one
// across-vector maximum instead of three ORs.
template <>
bool any_sign(const neon_vector& fold) { return (vmaxvq_u32(fold) >> 31) != 0; }

using neon_narrow_lanes = uint16x8_t;
using neon_narrow_order = neon_narrow_lanes;
constexpr int neon_narrow_per_step = vectors_per_step * 8;

using neon_runs =
    run_kernels<neon_lanes_per_step, lower_lanes_in<neon_vector>, neon_narrow_per_step,
                sweep_narrow_lanes_in<neon_narrow_lanes, neon_narrow_order, 0>, 1023>;

}  // namespace

void scan_candidates_neon(std::int32_t n, std::int32_t first, std::int32_t last,
                          std::int32_t& smallest, std::int32_t& largest, bool& found,
                          bool narrow) {
    scan_candidates_by(divide_candidates_neon, neon_runs{}, n, first, last, smallest, largest,
                       found, narrow);
}
