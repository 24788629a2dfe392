// What every path of the scan shares: the runs of equal quotients in
// 32-bit and 16-bit lanes, written once over the compiler's vector types
// and instantiated by each path's file for its own vectors, and the frame
// of a path, its division below the switch point and its runs from there
// on. Each path's file (portable.cpp, and those of the target processor
// in its folder: x86_64/, aarch64/) includes this header, so that every
// path has its own copy of each kernel, compiled for its instruction set.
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
// would confuse. The runs are integer arithmetic only; the divisions
// below the switch point keep to the rules of division.hpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "divisor_scan.hpp"
#include "paths.hpp"
// The constraint of an empty asm that keeps a vector in a vector register,
// IN_VECTOR_REGISTER: the target processor's, from its folder.
#include "vector_register.hpp"

// The candidates of flagged blocks or lanes tried again one by one since
// the process started (candidates_tried_again), by every path.
extern std::uint64_t tried_again;

namespace {

// One divisor found. They are found in increasing order: the first is the
// smallest, the last the largest.
void take_divisor(std::int32_t divisor, std::int32_t& smallest, std::int32_t& largest,
                  bool& found) {
    found = true;
    if (smallest == 0) smallest = divisor;
    largest = divisor;
}

// ---- Runs of equal quotients ----

// Steps a kernel takes between two looks at the OR of its lanes: a block
// found to hold a divisor costs its candidates once more, one by one.
constexpr int steps_per_block = 64;

// Eight vectors of lanes in flight, so that the subtractions of one step
// do not wait for each other; each step tries 8 * lanes-per-vector
// candidates.
constexpr int vectors_per_step = 8;

// 32-bit lanes, 16 to a vector with AVX-512, 8 with AVX2, 4 in the x86
// baseline, with NEON and in the portable path.
template <int lanes>
struct lane_vector {
    typedef std::uint32_t type __attribute__((vector_size(4 * lanes)));
};

// Whether some lane of `fold` has its sign bit set: the sign of the OR of
// its lanes.
template <typename vector>
bool any_sign(const vector& fold) {
    std::uint32_t any = 0;
    for (int i = 0; i < static_cast<int>(sizeof(vector) / 4); ++i) any |= fold[i];
    return (any >> 31) != 0;
}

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
//
// A kernel whose vectors are wider than the registers of the instruction
// set it is compiled for (the model of the AVX-512BW path, "32 lanes of 16
// bits" below) is not `pinned`: each of its vectors is several registers,
// which no asm constraint names. It runs for its results, not its speed.
template <typename vector, bool pinned = true>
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
        if constexpr (pinned)
            asm("" : IN_VECTOR_REGISTER(v0), IN_VECTOR_REGISTER(v1), IN_VECTOR_REGISTER(v2),
                IN_VECTOR_REGISTER(v3), IN_VECTOR_REGISTER(v4), IN_VECTOR_REGISTER(v5),
                IN_VECTOR_REGISTER(v6), IN_VECTOR_REGISTER(v7), IN_VECTOR_REGISTER(fold));
    }
    store(v0, 0), store(v1, 1), store(v2, 2), store(v3, 3);
    store(v4, 4), store(v5, 5), store(v6, 6), store(v7, 7);
    return any_sign(fold);
}

// The kernel of a path built for the processor's base instruction set.
template <typename vector, bool pinned = true>
__attribute__((noinline))
bool lower_lanes_in(std::uint32_t* lanes, std::uint32_t step, int steps) {
    return lower_lanes<vector, pinned>(lanes, step, steps);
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
//   false alarm. Each lane seen at 0 is settled by its exact 32-bit
//   remainders (below), and only a remainder of 0 is taken: the verdicts
//   are those of the remainders themselves.
// A run holds at most one divisor, its last candidate, since n - q*I is 0
// only at I = n / q: whatever order the lanes of a block are gone through
// in, the divisors are taken in increasing order.
//
// Lane k of a step (vector k / L, element k % L, with L lanes to a vector)
// holds candidate c + k, and a step of 8 L lanes lowers every lane by
// 8 L q. With 8 L q < 2^16 (q <= 255 with 32 lanes to a vector: AVX-512BW
// and its model; q <= 511 with AVX2, 16 lanes to a vector; q <= 1023 with
// 8 to a vector: the x86 baseline, NEON and the portable path) that step
// is not 0 modulo 2^16, so a lane does not sit at a false 0 step after
// step: false alarms come about once in 2^16 candidates, give or take.
// Above that limit, and on runs of less than one step, the 32-bit lanes
// and the one-by-one tail stay.
//
// A lane is tested for 0 by a running minimum. Four folds each keep the
// minimum of two of the eight vectors over the steps of a block (two
// minimums per fold and step, eight per step, beside the eight
// subtractions); 0 being the least value, a fold element is 0 exactly when
// one of its two lanes was 0 at some step of the block. AVX2, AVX-512BW,
// NEON and the generic vectors have an unsigned 16-bit minimum. The x86
// baseline has only a signed one, so there a lane holds its low half XOR
// 0x8000: the signed order of such values is the unsigned order of the
// halves, and a low half of 0 shows as -32768, the least signed value.
// Either way a lane holds its low half XOR `bias`, and `bias` is what a
// zero remainder looks like.
//
// A lane seen at 0 in a block of `steps` steps is settled at once by its
// exact remainder at the block's start, `left`. Its candidates lie in the
// run, so its remainders along the block, left - s * step for s from 0 to
// steps - 1, are all exact and none below 0; one of them is 0 exactly when
// step divides left with a quotient s below steps, and then candidate s
// of the lane, lane + s * (8 L) past the block's first, divides n. One
// division a lane, however long the block: a false alarm costs the same in
// a block of 128 steps as in one of 32.

// Steps between two looks at the folds of the paths with 8 or 16 lanes a
// vector: about one block in 16 then holds a false alarm.
constexpr int narrow_steps_per_block = 32;

using narrow_function = void (*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                 std::int32_t&, std::int32_t&, bool&);

// 16-bit lanes, 32 to a vector with AVX-512BW, 16 with AVX2, 8 in the x86
// baseline, with NEON and in the portable path. The lanes themselves are
// unsigned, their arithmetic modulo 2^16; `order` is the type the minimum
// compares them as.
template <typename element, int lanes>
struct narrow_vector {
    typedef element type __attribute__((vector_size(2 * lanes)));
};

// How a 16-bit kernel looks at its folds, in the compiler's generic
// vectors: every path's way but AVX-512BW's, whose twin of it is in
// intrinsics (x86_64/avx512.cpp); the model of that path takes this one.
template <typename order_vector, std::uint16_t bias>
struct folds_compared {
    using order_element = std::remove_cvref_t<decltype(order_vector{}[0])>;

    // Whether some element of `fold` shows `bias`: at the end of every
    // block.
    static bool any_at_zero(const order_vector& fold) {
        order_vector zero = fold == order_vector{} + static_cast<order_element>(bias);
        std::uint64_t words[sizeof zero / 8];
        std::memcpy(words, &zero, sizeof zero);
        std::uint64_t any = 0;
        for (std::uint64_t word : words) any |= word;
        return any != 0;
    }

    // Which of them do, element e as bit e: only where some does.
    static std::uint64_t at_zero(const order_vector& fold) {
        constexpr int elements = sizeof(order_vector) / 2;
        std::uint16_t seen[elements];
        std::memcpy(seen, &fold, sizeof seen);
        std::uint64_t which = 0;
        for (int e = 0; e < elements; ++e)
            if (seen[e] == bias) which |= std::uint64_t{1} << e;
        return which;
    }
};

// The kernel: `whole_steps` steps of a run of quotient `quotient`, from
// `candidate` on, whose remainder is `remainder`, in blocks of
// `steps_per_block` steps. Every divisor among those candidates is taken,
// the alarms settled right here (a return to the caller for them cost
// about 15%).
//
// As in the 32-bit kernel, each carried vector of a `pinned` kernel goes
// through an empty asm at every step: the eight lanes, four folds and the
// step fill 13 of the 16 vector registers, and nothing may be kept in a
// stack slot.
template <typename lanes_vector, typename order_vector, std::uint16_t bias,
          int steps_per_block = narrow_steps_per_block,
          typename fold_tests = folds_compared<order_vector, bias>, bool pinned = true>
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
            std::min<std::uint32_t>(whole_steps, steps_per_block));
        order_vector f0 = highest, f1 = highest, f2 = highest, f3 = highest;
        for (int s = 0; s < steps; ++s) {
            fold_in(f0, v0, v1);
            fold_in(f1, v2, v3);
            fold_in(f2, v4, v5);
            fold_in(f3, v6, v7);
            lower_eight(by, v0, v1, v2, v3, v4, v5, v6, v7);
            if constexpr (pinned)
                asm("" : IN_VECTOR_REGISTER(v0), IN_VECTOR_REGISTER(v1),
                    IN_VECTOR_REGISTER(v2), IN_VECTOR_REGISTER(v3), IN_VECTOR_REGISTER(v4),
                    IN_VECTOR_REGISTER(v5), IN_VECTOR_REGISTER(v6), IN_VECTOR_REGISTER(v7),
                    IN_VECTOR_REGISTER(f0), IN_VECTOR_REGISTER(f1), IN_VECTOR_REGISTER(f2),
                    IN_VECTOR_REGISTER(f3));
        }
        // Some lane of the block was at 0 when the least of the folds shows
        // `bias` somewhere.
        order_vector all = f0;
        fold_in(all, (lanes_vector)f1, (lanes_vector)f2);
        fold_in(all, (lanes_vector)f3, (lanes_vector)f3);
        if (fold_tests::any_at_zero(all)) {
            // Each fold element at 0 names one element of the fold's two
            // vectors: those two lanes, settled by their exact remainders.
            const order_vector folds[] = {f0, f1, f2, f3};
            for (int fold = 0; fold < vectors_per_step / 2; ++fold) {
                for (std::uint64_t seen = fold_tests::at_zero(folds[fold]); seen != 0;
                     seen &= seen - 1) {
                    const int e = __builtin_ctzll(seen);
                    for (int half = 0; half < 2; ++half) {
                        std::uint32_t lane =
                            static_cast<std::uint32_t>((2 * fold + half) * per_vector + e);
                        std::uint32_t left = remainder - lane * quotient;
                        std::uint32_t at = left / step;
                        if (at * step == left && at < static_cast<std::uint32_t>(steps))
                            take_divisor(static_cast<std::int32_t>(candidate + lane +
                                                                   at * per_step),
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

// The kernel of a path built for the processor's base instruction set.
template <typename lanes_vector, typename order_vector, std::uint16_t bias,
          int steps_per_block = narrow_steps_per_block,
          typename fold_tests = folds_compared<order_vector, bias>, bool pinned = true>
__attribute__((noinline))
void sweep_narrow_lanes_in(std::uint32_t candidate, std::uint32_t remainder,
                           std::uint32_t quotient, std::uint32_t whole_steps,
                           std::int32_t& smallest, std::int32_t& largest, bool& found) {
    sweep_narrow_lanes<lanes_vector, order_vector, bias, steps_per_block, fold_tests, pinned>(
        candidate, remainder, quotient, whole_steps, smallest, largest, found);
}

// ---- 32 lanes of 16 bits a vector ----
//
// The shape of the AVX-512BW path (x86_64/avx512.cpp), which its model
// (portable.cpp) shares in every build, so that the tests go through its
// limit, its blocks and its alarms on any processor: 16 32-bit or 32
// 16-bit lanes to a vector, 8 vectors a step. 256 16-bit lanes a step
// take the quotients up to 255 (256 x 255 < 2^16). Blocks of 128 steps
// (32 768 candidates, a false alarm in about every other one): a step is
// 16 vector operations, a block's end a dozen more and a branch; in blocks
// of 32 steps, as the narrower paths have, the scan of 2147483647 took
// about 3% longer on an AMD EPYC (Zen 5), and 256 gained nothing more.
constexpr int wide_lanes_per_step = vectors_per_step * 16;
constexpr int wide_narrow_per_step = vectors_per_step * 32;
constexpr std::uint32_t wide_narrow_limit = 255;
constexpr int wide_steps_per_block = 128;
using wide_vector = lane_vector<16>::type;
using wide_narrow_lanes = narrow_vector<std::uint16_t, 32>::type;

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

}  // namespace
