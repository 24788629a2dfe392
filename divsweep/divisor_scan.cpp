// Every candidate I from 2 to n - 1 gets its remainder of n, in two ways.
//
// Below the switch point, one double-precision division per candidate,
// n / I, whose result is a whole number exactly when I divides n:
// - n and I are below 2^31 in magnitude, so both are exact doubles.
// - When I divides n, the true quotient is a whole number below 2^31, an
//   exact double, so the correctly rounded division gives it exactly.
// - When it does not, the true quotient lies at least 1/I away from every
//   whole number, while rounding moves it by at most half an ulp, which is
//   at most |n / I| * 2^-53 < 1/I because |n| < 2^53. The rounded result
//   stays strictly between the same two whole numbers.
// So "n / I equals its truncation" is exactly "n mod I = 0".
//
// From the switch point on, by runs of equal quotients. The quotient
// q = n / I (rounded down) is the same for every I from a run's start to
// n / q, and along the run the remainder n - q*I falls by exactly q from
// one candidate to the next. One division finds where a run ends; each
// remainder of the run then costs one subtraction, done in 32-bit lanes.
// A lane holds its candidate's remainder minus 1: remainders of a run lie
// from 0 to I - 1 < 2^31 - 1, so the lane is negative exactly when the
// remainder is 0, and the sign of the OR of many lanes tells whether any
// of them divides n. Only a block whose OR is negative is gone through
// again, candidate by candidate, to find which.
//
// Nothing here may raise an invalid operation, a division by zero or an
// overflow: on x86-64 the programs run with those three unmasked, and
// would trap; a 64-bit ARM core mostly has no traps, and quadrel reads
// their flags after each of its steps, which a scan that left them set
// would confuse. Every lane of the division path, the ones past the last
// candidate included, divides by a candidate of 2 or more; quotients are
// finite and at most |n| / 2; the truncation is done with exceptions
// suppressed, or by a conversion whose operand fits in 32 bits, or by a
// rounding that signals nothing for a finite operand; equality is a quiet
// compare. The runs are integer arithmetic only.
//
// The file has one part for each processor the scan knows, x86-64 and
// 64-bit ARM, each with its division path and the vector types of its
// runs, beside the parts all share; the portable path, integer arithmetic
// in the compiler's generic vectors, goes wherever neither does, and is
// built and tested everywhere.
#include "divisor_scan.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#if defined(__linux__)
#include <sys/platform/x86.h>
#endif
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// One divisor found. They are found in increasing order: the first is the
// smallest, the last the largest.
void take_divisor(std::int32_t divisor, std::int32_t& smallest, std::int32_t& largest,
                  bool& found) {
    found = true;
    if (smallest == 0) smallest = divisor;
    largest = divisor;
}

// ---- Division path ----

// Candidates divided per step, one bit each in a step's mask.
constexpr int block_size = 16;

// The lanes of the block starting at `base` that are candidates (at most
// `last`); the others are still divided, by values beyond `last`, but
// never counted.
unsigned lanes_up_to(std::int64_t last, std::int64_t base) {
    std::int64_t remaining = last - base + 1;
    return remaining >= block_size ? (1u << block_size) - 1 : (1u << remaining) - 1;
}

// The divisors of one block, lowest bit first.
void take_divisors(std::int64_t base, unsigned divides, std::int32_t& smallest,
                   std::int32_t& largest, bool& found) {
    found = true;
    if (smallest == 0) smallest = static_cast<std::int32_t>(base + __builtin_ctz(divides));
    largest = static_cast<std::int32_t>(base + 31 - __builtin_clz(divides));
}

#if defined(__x86_64__)

__attribute__((target("avx2")))
void divide_candidates_avx2(std::int32_t n, std::int32_t first, std::int32_t last,
                            std::int32_t& smallest, std::int32_t& largest, bool& found) {
    constexpr int vectors = block_size / 4;
    const __m256d dividend = _mm256_set1_pd(n);
    const __m256d step = _mm256_set1_pd(block_size);
    __m256d candidates[vectors];
    for (int v = 0; v < vectors; ++v) {
        double lane = static_cast<double>(first) + 4 * v;
        candidates[v] = _mm256_setr_pd(lane, lane + 1, lane + 2, lane + 3);
    }
    for (std::int64_t base = first; base <= last; base += block_size) {
        unsigned divides = 0;
        for (int v = 0; v < vectors; ++v) {
            __m256d quotient = _mm256_div_pd(dividend, candidates[v]);
            __m256d whole = _mm256_round_pd(quotient, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
            __m256d exact = _mm256_cmp_pd(quotient, whole, _CMP_EQ_OQ);
            divides |= static_cast<unsigned>(_mm256_movemask_pd(exact)) << (4 * v);
            candidates[v] = _mm256_add_pd(candidates[v], step);
        }
        divides &= lanes_up_to(last, base);
        if (divides != 0) take_divisors(base, divides, smallest, largest, found);
    }
}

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

#elif defined(__aarch64__)

// Two candidates to a vector, eight divisions in flight, as in the x86
// baseline. Each operation keeps to the rules above:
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

#endif

// The portable path's candidates below the switch point: one integer
// remainder each.
void take_remainders_one_by_one(std::int32_t n, std::int32_t first, std::int32_t last,
                                std::int32_t& smallest, std::int32_t& largest, bool& found) {
    for (std::int32_t candidate = first; candidate <= last; ++candidate)
        if (n % candidate == 0) take_divisor(candidate, smallest, largest, found);
}

// ---- Runs of equal quotients ----

// Steps a kernel takes between two looks at the OR of its lanes: a block
// found to hold a divisor costs its candidates once more, one by one.
constexpr int steps_per_block = 64;

// Eight vectors of lanes in flight, so that the subtractions of one step
// do not wait for each other; each step tries 8 * lanes-per-vector
// candidates.
constexpr int vectors_per_step = 8;

// 32-bit lanes, 8 to a vector with AVX2, 4 in the x86 baseline, with NEON
// and in the portable path.
template <int lanes>
struct lane_vector {
    typedef std::uint32_t type __attribute__((vector_size(4 * lanes)));
};
#if defined(__x86_64__)
using avx2_vector = lane_vector<8>::type;
using baseline_vector = lane_vector<4>::type;
#elif defined(__aarch64__)
// NEON's own type, so that the fold below can take an across-vector
// maximum; the lanes' arithmetic is the same modular subtraction and OR.
using neon_vector = uint32x4_t;
#endif
using portable_vector = lane_vector<4>::type;

// The constraint of an empty asm that keeps a vector in a vector register.
#if defined(__x86_64__)
#define IN_VECTOR_REGISTER "+x"
#elif defined(__aarch64__)
#define IN_VECTOR_REGISTER "+w"
#else
// Elsewhere in memory: the portable vectors may have no register of their
// own, and GCC 12 for RISC-V hands an empty asm only part of a 16-byte
// vector held in general registers ("+g"), so that the scan misses
// divisors.
#define IN_VECTOR_REGISTER "+m"
#endif

// Whether some lane of `fold` has its sign bit set: the sign of the OR of
// its lanes.
template <typename vector>
bool any_sign(const vector& fold) {
    std::uint32_t any = 0;
    for (int i = 0; i < static_cast<int>(sizeof(vector) / 4); ++i) any |= fold[i];
    return (any >> 31) != 0;
}

#if defined(__aarch64__)
// Read as unsigned, a lane has its sign bit set exactly when it is 2^31 or
// more, and some lane is that exactly when the largest is: one
// across-vector maximum instead of three ORs.
bool any_sign(const neon_vector& fold) { return (vmaxvq_u32(fold) >> 31) != 0; }
#endif

// Eight vectors of lanes lowered by one step, each on its own.
template <typename vector>
[[gnu::always_inline]] inline void lower_eight(const vector& by, vector& v0, vector& v1,
                                               vector& v2, vector& v3, vector& v4, vector& v5,
                                               vector& v6, vector& v7) {
    v0 -= by;
    v1 -= by;
    v2 -= by;
    v3 -= by;
    v4 -= by;
    v5 -= by;
    v6 -= by;
    v7 -= by;
}

// The kernel: `steps` steps over the lanes of one run, each lane lowered
// by `step` after each step. True when some lane was negative (its
// remainder 0) at one of the steps. The lanes left behind are those of the
// step after the last, never looked at here: the caller knows where the
// run ends.
//
// Each path has its own copy, not inlined, and each carried vector goes
// through an empty asm at every step: inlined into the run loop, the
// compiler kept one of them in a stack slot, three times slower.
template <typename vector>
[[gnu::always_inline]] inline bool lower_lanes(std::uint32_t* lanes, std::uint32_t step,
                                               int steps) {
    constexpr int per_vector = sizeof(vector) / 4;
    vector v0, v1, v2, v3, v4, v5, v6, v7;
    auto load = [&](vector& v, int i) { std::memcpy(&v, lanes + i * per_vector, sizeof v); };
    auto store = [&](const vector& v, int i) { std::memcpy(lanes + i * per_vector, &v, sizeof v); };
    load(v0, 0), load(v1, 1), load(v2, 2), load(v3, 3);
    load(v4, 4), load(v5, 5), load(v6, 6), load(v7, 7);
    const vector by = vector{} + step;
    vector fold{};
    for (int s = 0; s < steps; ++s) {
        // A tree, so that the fold carries one OR per step, not eight.
        fold |= ((v0 | v1) | (v2 | v3)) | ((v4 | v5) | (v6 | v7));
        lower_eight(by, v0, v1, v2, v3, v4, v5, v6, v7);
        asm("" : IN_VECTOR_REGISTER(v0), IN_VECTOR_REGISTER(v1), IN_VECTOR_REGISTER(v2),
            IN_VECTOR_REGISTER(v3), IN_VECTOR_REGISTER(v4), IN_VECTOR_REGISTER(v5),
            IN_VECTOR_REGISTER(v6), IN_VECTOR_REGISTER(v7), IN_VECTOR_REGISTER(fold));
    }
    store(v0, 0), store(v1, 1), store(v2, 2), store(v3, 3);
    store(v4, 4), store(v5, 5), store(v6, 6), store(v7, 7);
    return any_sign(fold);
}

#if defined(__x86_64__)
constexpr int avx2_lanes_per_step = vectors_per_step * 8;
constexpr int baseline_lanes_per_step = vectors_per_step * 4;

__attribute__((noinline, target("avx2")))
bool lower_lanes_avx2(std::uint32_t* lanes, std::uint32_t step, int steps) {
    return lower_lanes<avx2_vector>(lanes, step, steps);
}

#elif defined(__aarch64__)
constexpr int neon_lanes_per_step = vectors_per_step * 4;
#endif
constexpr int portable_lanes_per_step = vectors_per_step * 4;

// The kernel of a path built for the processor's base instruction set.
template <typename vector>
__attribute__((noinline))
bool lower_lanes_in(std::uint32_t* lanes, std::uint32_t step, int steps) {
    return lower_lanes<vector>(lanes, step, steps);
}

// The candidates from..to of one run, one by one; `remainder` is that of
// `from`, and falls by `quotient` per candidate.
void take_zero_remainders(std::uint32_t from, std::uint32_t to, std::uint32_t remainder,
                          std::uint32_t quotient, std::int32_t& smallest, std::int32_t& largest,
                          bool& found) {
    for (std::uint32_t candidate = from; candidate <= to; ++candidate, remainder -= quotient)
        if (remainder == 0)
            take_divisor(static_cast<std::int32_t>(candidate), smallest, largest, found);
}

using kernel_function = bool (*)(std::uint32_t*, std::uint32_t, int);

// ---- Runs in 16-bit lanes ----
//
// Along a run of quotient q the remainder of candidate c + j is r - j*q,
// r being that of c: an exact whole number from 0 to c + j - 1 < 2^31 for
// every candidate of the run. A 16-bit lane holds only the low half of its
// candidate's remainder, (r - j*q) mod 2^16, and is lowered by the same
// subtractions, modulo 2^16. Taking the low half commutes with subtraction,
// so however often a lane wraps it is always exactly the low half of its
// candidate's remainder:
// - a remainder of 0 has a low half of 0: no divisor is passed over;
// - a low half that is not 0 proves a remainder that is not 0;
// - a low half of 0 whose remainder is not 0 (a multiple of 2^16) is a
//   false alarm. Each lane seen at 0 is gone through again with its exact
//   32-bit remainders, and only a remainder of 0 is taken: the verdicts are
//   those of the remainders themselves.
// A run holds at most one divisor, its last candidate, since n - q*I is 0
// only at I = n / q: whatever order the lanes of a block are gone through
// in, the divisors are taken in increasing order.
//
// Lane k of a step (vector k / L, element k % L, with L lanes to a vector)
// holds candidate c + k, and a step of 8 L lanes lowers every lane by
// 8 L q. With 8 L q < 2^16 (q <= 511 with AVX2, 16 lanes to a vector; q <=
// 1023 with 8 to a vector: the x86 baseline, NEON and the portable path)
// that step is not 0 modulo 2^16, so a lane does not sit at a false 0
// step after step: false alarms come about once in 2^16 candidates, give
// or take. Above that limit, and on runs of less than one step, the 32-bit
// lanes and the one-by-one tail stay.
//
// A lane is tested for 0 by a running minimum. Four folds each keep the
// minimum of two of the eight vectors over the steps of a block (two
// minimums per fold and step, eight per step, beside the eight
// subtractions); 0 being the least value, a fold element is 0 exactly when
// one of its two lanes was 0 at some step of the block. AVX2, NEON and the
// generic vectors have an unsigned 16-bit minimum. The x86 baseline has
// only a signed one, so there a lane holds its low half XOR 0x8000: the
// signed order of such values is the unsigned order of the halves, and a
// low half of 0 shows as -32768, the least signed value. Either way a lane
// holds its low half XOR `bias`, and `bias` is what a zero remainder looks
// like.

// Steps between two looks at the folds: about one block in 16 then holds a
// false alarm, whose lanes cost 2 x 32 candidates one by one.
constexpr int narrow_steps_per_block = 32;

using narrow_function = void (*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                 std::int32_t&, std::int32_t&, bool&);

// 16-bit lanes, 16 to a vector with AVX2, 8 in the x86 baseline, with NEON
// and in the portable path. The lanes themselves are unsigned, their
// arithmetic modulo 2^16; `order` is the type the minimum compares them
// as.
template <typename element, int lanes>
struct narrow_vector {
    typedef element type __attribute__((vector_size(2 * lanes)));
};
#if defined(__x86_64__)
using avx2_narrow_lanes = narrow_vector<std::uint16_t, 16>::type;
using avx2_narrow_order = avx2_narrow_lanes;
using baseline_narrow_lanes = narrow_vector<std::uint16_t, 8>::type;
using baseline_narrow_order = narrow_vector<std::int16_t, 8>::type;
#elif defined(__aarch64__)
using neon_narrow_lanes = uint16x8_t;
using neon_narrow_order = neon_narrow_lanes;
#endif
using portable_narrow_lanes = narrow_vector<std::uint16_t, 8>::type;
using portable_narrow_order = portable_narrow_lanes;

// The candidates of flagged blocks or lanes tried again one by one since
// the process started (candidates_tried_again).
std::uint64_t tried_again = 0;

// The kernel: `whole_steps` steps of a run of quotient `quotient`, from
// `candidate` on, whose remainder is `remainder`. Every divisor among
// those candidates is taken, the alarms gone through again right here (a
// return to the caller for them cost about 15%).
//
// As in the 32-bit kernel, each carried vector goes through an empty asm
// at every step: the eight lanes, four folds and the step fill 13 of the
// 16 vector registers, and nothing may be kept in a stack slot.
template <typename lanes_vector, typename order_vector, std::uint16_t bias>
[[gnu::always_inline]] inline void sweep_narrow_lanes(std::uint32_t candidate,
                                                      std::uint32_t remainder,
                                                      std::uint32_t quotient,
                                                      std::uint32_t whole_steps,
                                                      std::int32_t& smallest,
                                                      std::int32_t& largest, bool& found) {
    constexpr int per_vector = sizeof(lanes_vector) / 2;
    constexpr int per_step = vectors_per_step * per_vector;
    using element = std::uint16_t;
    using order_element = std::remove_cvref_t<decltype(order_vector{}[0])>;
    auto low_half = [](std::uint32_t x) { return static_cast<element>(x); };
    lanes_vector v[vectors_per_step];
    for (int i = 0; i < vectors_per_step; ++i)
        for (int e = 0; e < per_vector; ++e) {
            std::uint32_t lane = static_cast<std::uint32_t>(i * per_vector + e);
            v[i][e] = static_cast<element>(low_half(remainder - lane * quotient) ^ bias);
        }
    lanes_vector v0 = v[0], v1 = v[1], v2 = v[2], v3 = v[3];
    lanes_vector v4 = v[4], v5 = v[5], v6 = v[6], v7 = v[7];
    const std::uint32_t step = per_step * quotient;
    const lanes_vector by = lanes_vector{} + low_half(step);
    // Above every lane: the fold a block starts from.
    const order_vector highest = order_vector{} + static_cast<order_element>(~bias);
    // fold := the least of fold, a and b, compared as `order_vector`.
    auto fold_in = [](order_vector& fold, const lanes_vector& a, const lanes_vector& b) {
        order_vector x = (order_vector)a, y = (order_vector)b;
        fold = fold < x ? fold : x;
        fold = fold < y ? fold : y;
    };
    while (whole_steps > 0) {
        const int steps = static_cast<int>(
            std::min<std::uint32_t>(whole_steps, narrow_steps_per_block));
        order_vector f0 = highest, f1 = highest, f2 = highest, f3 = highest;
        for (int s = 0; s < steps; ++s) {
            fold_in(f0, v0, v1);
            fold_in(f1, v2, v3);
            fold_in(f2, v4, v5);
            fold_in(f3, v6, v7);
            lower_eight(by, v0, v1, v2, v3, v4, v5, v6, v7);
            asm("" : IN_VECTOR_REGISTER(v0), IN_VECTOR_REGISTER(v1), IN_VECTOR_REGISTER(v2),
                IN_VECTOR_REGISTER(v3), IN_VECTOR_REGISTER(v4), IN_VECTOR_REGISTER(v5),
                IN_VECTOR_REGISTER(v6), IN_VECTOR_REGISTER(v7), IN_VECTOR_REGISTER(f0),
                IN_VECTOR_REGISTER(f1), IN_VECTOR_REGISTER(f2), IN_VECTOR_REGISTER(f3));
        }
        // Some lane of the block was at 0 when the least of the folds shows
        // `bias` somewhere.
        order_vector all = f0;
        fold_in(all, (lanes_vector)f1, (lanes_vector)f2);
        fold_in(all, (lanes_vector)f3, (lanes_vector)f3);
        order_vector zero = all == order_vector{} + static_cast<order_element>(bias);
        std::uint64_t words[sizeof zero / 8];
        std::memcpy(words, &zero, sizeof zero);
        std::uint64_t any = 0;
        for (std::uint64_t word : words) any |= word;
        if (any != 0) {
            // Each fold element at 0 names one element of the fold's two
            // vectors: those two lanes, over the steps of the block, by
            // their exact remainders.
            const order_vector folds[] = {f0, f1, f2, f3};
            for (int fold = 0; fold < vectors_per_step / 2; ++fold) {
                element seen[per_vector];
                std::memcpy(seen, &folds[fold], sizeof seen);
                for (int e = 0; e < per_vector; ++e) {
                    if (seen[e] != bias) continue;
                    for (int half = 0; half < 2; ++half) {
                        std::uint32_t lane =
                            static_cast<std::uint32_t>((2 * fold + half) * per_vector + e);
                        std::uint32_t left = remainder - lane * quotient;
                        for (int s = 0; s < steps; ++s, left -= step)
                            if (left == 0)
                                take_divisor(static_cast<std::int32_t>(candidate + lane +
                                                                       s * per_step),
                                             smallest, largest, found);
                        tried_again += static_cast<std::uint64_t>(steps);
                    }
                }
            }
        }
        candidate += static_cast<std::uint32_t>(steps) * per_step;
        remainder -= static_cast<std::uint32_t>(steps) * step;
        whole_steps -= static_cast<std::uint32_t>(steps);
    }
}

#if defined(__x86_64__)
constexpr int avx2_narrow_per_step = vectors_per_step * 16;
constexpr int baseline_narrow_per_step = vectors_per_step * 8;

__attribute__((noinline, target("avx2")))
void sweep_narrow_lanes_avx2(std::uint32_t candidate, std::uint32_t remainder,
                             std::uint32_t quotient, std::uint32_t whole_steps,
                             std::int32_t& smallest, std::int32_t& largest, bool& found) {
    sweep_narrow_lanes<avx2_narrow_lanes, avx2_narrow_order, 0>(
        candidate, remainder, quotient, whole_steps, smallest, largest, found);
}

#elif defined(__aarch64__)
constexpr int neon_narrow_per_step = vectors_per_step * 8;
#endif
constexpr int portable_narrow_per_step = vectors_per_step * 8;

// The kernel of a path built for the processor's base instruction set.
template <typename lanes_vector, typename order_vector, std::uint16_t bias>
__attribute__((noinline))
void sweep_narrow_lanes_in(std::uint32_t candidate, std::uint32_t remainder,
                           std::uint32_t quotient, std::uint32_t whole_steps,
                           std::int32_t& smallest, std::int32_t& largest, bool& found) {
    sweep_narrow_lanes<lanes_vector, order_vector, bias>(candidate, remainder, quotient,
                                                         whole_steps, smallest, largest, found);
}

// The kernels of one path: the 32-bit lanes, and the 16-bit lanes for the
// runs whose quotient is at most `narrow_limit`.
template <int lanes_per_step, kernel_function kernel, int narrow_per_step,
          narrow_function narrow_kernel, std::uint32_t narrow_limit>
struct run_kernels {};

// The candidates first..last (2 <= first, last < n) run by run. The lanes
// of a step are consecutive candidates, lane k holding candidate + k; a
// run's candidates past its last whole step, fewer than a step, are done
// one by one, so that no lane ever stands for a candidate past the run's
// end, nor for n itself, whose remainder is 0 too. Without `narrow`, every
// run goes in 32-bit lanes.
template <int lanes_per_step, kernel_function kernel, int narrow_per_step,
          narrow_function narrow_kernel, std::uint32_t narrow_limit>
void scan_runs(run_kernels<lanes_per_step, kernel, narrow_per_step, narrow_kernel, narrow_limit>,
               std::int32_t n, std::int32_t first, std::int32_t last, bool narrow,
               std::int32_t& smallest, std::int32_t& largest, bool& found) {
    // The step of the 16-bit lanes must not vanish modulo 2^16.
    static_assert(narrow_per_step * narrow_limit < 65536);
    const std::uint32_t dividend = static_cast<std::uint32_t>(n);
    const std::uint32_t end_of_scan = static_cast<std::uint32_t>(last);
    std::uint32_t start = static_cast<std::uint32_t>(first);
    // One division per run: the quotient of the next run is one less,
    // and when no candidate has that quotient, its run is empty.
    for (std::uint32_t quotient = dividend / start; start <= end_of_scan; --quotient) {
        // Every candidate from `start` on has a quotient of `quotient` or
        // less, so `quotient` is at least 1 while start < n.
        std::uint32_t end = std::min(dividend / quotient, end_of_scan);
        if (end < start) continue;
        std::uint32_t candidate = start;
        std::uint32_t remainder = dividend - quotient * start;
        std::uint32_t count = end - start + 1;
        if (narrow && quotient <= narrow_limit && count >= narrow_per_step) {
            std::uint32_t whole_steps = count / narrow_per_step;
            narrow_kernel(candidate, remainder, quotient, whole_steps, smallest, largest, found);
            candidate += whole_steps * narrow_per_step;
            remainder -= whole_steps * narrow_per_step * quotient;
        } else if (std::uint32_t whole_steps = count / lanes_per_step; whole_steps > 0) {
            std::uint32_t lanes[lanes_per_step];
            for (int k = 0; k < lanes_per_step; ++k) lanes[k] = remainder - 1 - k * quotient;
            const std::uint32_t step = lanes_per_step * quotient;
            while (whole_steps > 0) {
                std::uint32_t steps = std::min<std::uint32_t>(whole_steps, steps_per_block);
                std::uint32_t candidates = steps * lanes_per_step;
                if (kernel(lanes, step, static_cast<int>(steps))) {
                    take_zero_remainders(candidate, candidate + candidates - 1, remainder,
                                         quotient, smallest, largest, found);
                    tried_again += candidates;
                }
                candidate += candidates;
                remainder -= steps * step;
                whole_steps -= steps;
            }
        }
        take_zero_remainders(candidate, end, remainder, quotient, smallest, largest, found);
        start = end + 1;
    }
}

#if defined(__x86_64__)
using avx2_runs = run_kernels<avx2_lanes_per_step, lower_lanes_avx2, avx2_narrow_per_step,
                              sweep_narrow_lanes_avx2, 511>;
using baseline_runs =
    run_kernels<baseline_lanes_per_step, lower_lanes_in<baseline_vector>,
                baseline_narrow_per_step,
                sweep_narrow_lanes_in<baseline_narrow_lanes, baseline_narrow_order, 0x8000>, 1023>;
#elif defined(__aarch64__)
using neon_runs =
    run_kernels<neon_lanes_per_step, lower_lanes_in<neon_vector>, neon_narrow_per_step,
                sweep_narrow_lanes_in<neon_narrow_lanes, neon_narrow_order, 0>, 1023>;
#endif
using portable_runs =
    run_kernels<portable_lanes_per_step, lower_lanes_in<portable_vector>,
                portable_narrow_per_step,
                sweep_narrow_lanes_in<portable_narrow_lanes, portable_narrow_order, 0>, 1023>;

using division_function = void (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t&,
                                   std::int32_t&, bool&);

// One path: its division below the switch point, its runs from there on.
template <typename runs>
void scan_candidates_by(division_function divide, runs kernels, std::int32_t n,
                        std::int32_t first, std::int32_t last, std::int32_t& smallest,
                        std::int32_t& largest, bool& found, bool narrow) {
    std::int32_t runs_from = std::max(first, run_switch_point(n));
    if (first < runs_from)
        divide(n, first, std::min(last, runs_from - 1), smallest, largest, found);
    if (runs_from <= last)
        scan_runs(kernels, n, runs_from, last, narrow, smallest, largest, found);
}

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

#if defined(__x86_64__)

void scan_candidates_avx2(std::int32_t n, std::int32_t first, std::int32_t last,
                          std::int32_t& smallest, std::int32_t& largest, bool& found,
                          bool narrow) {
    scan_candidates_by(divide_candidates_avx2, avx2_runs{}, n, first, last, smallest, largest,
                       found, narrow);
}

void scan_candidates_baseline(std::int32_t n, std::int32_t first, std::int32_t last,
                              std::int32_t& smallest, std::int32_t& largest, bool& found,
                              bool narrow) {
    scan_candidates_by(divide_candidates_baseline, baseline_runs{}, n, first, last, smallest,
                       largest, found, narrow);
}

bool avx2_usable() {
#ifdef DIVISOR_SCAN_BASELINE_ONLY
    // The benchmark's variant: the path of a processor without AVX2.
    return false;
#elif defined(__linux__)
    // The C library asked the processor at start-up, and knows whether the
    // system saves the wide registers too. Asking again costs a dozen
    // CPUID instructions, each a trap to the host in a virtual machine:
    // 50 microseconds there, a tenth of the program's whole start.
    return CPU_FEATURE_ACTIVE(AVX2);
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#endif
}

#elif defined(__aarch64__)

void scan_candidates_neon(std::int32_t n, std::int32_t first, std::int32_t last,
                          std::int32_t& smallest, std::int32_t& largest, bool& found,
                          bool narrow) {
    scan_candidates_by(divide_candidates_neon, neon_runs{}, n, first, last, smallest, largest,
                       found, narrow);
}

#endif

void scan_candidates_portable(std::int32_t n, std::int32_t first, std::int32_t last,
                              std::int32_t& smallest, std::int32_t& largest, bool& found,
                              bool narrow) {
    scan_candidates_by(take_remainders_one_by_one, portable_runs{}, n, first, last, smallest,
                       largest, found, narrow);
}

void scan_divisors(std::int32_t n, std::int32_t& candidate, std::int32_t& smallest,
                   std::int32_t& largest, bool& found) {
    candidate = 2;
    if (n < 3) return;
#if defined(__x86_64__)
    if (avx2_usable())
        scan_candidates_avx2(n, 2, n - 1, smallest, largest, found);
    else
        scan_candidates_baseline(n, 2, n - 1, smallest, largest, found);
#elif defined(__aarch64__)
    // Every 64-bit ARM processor has NEON: nothing to ask.
    scan_candidates_neon(n, 2, n - 1, smallest, largest, found);
#else
    scan_candidates_portable(n, 2, n - 1, smallest, largest, found);
#endif
    candidate = n;
}
