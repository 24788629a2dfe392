// Each candidate is tested by one double-precision division, n / I, whose
// result is a whole number exactly when I divides n:
// - n and I are below 2^31 in magnitude, so both are exact doubles.
// - When I divides n, the true quotient is a whole number below 2^31, an
//   exact double, so the correctly rounded division gives it exactly.
// - When it does not, the true quotient lies at least 1/I away from every
//   whole number, while rounding moves it by at most half an ulp, which is
//   at most |n / I| * 2^-53 < 1/I because |n| < 2^53. The rounded result
//   stays strictly between the same two whole numbers.
// So "n / I equals its truncation" is exactly "n mod I = 0".
//
// Nothing here may trap under the programs' floating-point control
// (invalid operation, division by zero and overflow unmasked): every lane,
// the ones past the last candidate included, divides by a candidate of 2 or
// more; quotients are finite and at most |n| / 2; the truncation is done
// with exceptions suppressed, or, in the baseline path, by a conversion
// whose operand fits in 32 bits; equality is a quiet compare.
#include "divisor_scan.hpp"

#include <immintrin.h>

namespace {

// Candidates tried per step, one bit each in a step's mask.
constexpr int block_size = 16;

// The lanes of the block starting at `base` that are candidates (at most
// `last`); the others are still divided, by values beyond `last`, but
// never counted.
unsigned lanes_up_to(std::int64_t last, std::int64_t base) {
    std::int64_t remaining = last - base + 1;
    return remaining >= block_size ? (1u << block_size) - 1 : (1u << remaining) - 1;
}

// The divisors of one block, lowest bit first: the first is the smallest
// found so far if none came before it, the last the largest found so far.
void take_divisors(std::int64_t base, unsigned divides, std::int32_t& smallest,
                   std::int32_t& largest, bool& found) {
    found = true;
    if (smallest == 0) smallest = static_cast<std::int32_t>(base + __builtin_ctz(divides));
    largest = static_cast<std::int32_t>(base + 31 - __builtin_clz(divides));
}

}  // namespace

__attribute__((target("avx2")))
void scan_candidates_avx2(std::int32_t n, std::int32_t first, std::int32_t last,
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

void scan_candidates_baseline(std::int32_t n, std::int32_t first, std::int32_t last,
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

bool avx2_usable() {
#ifdef DIVISOR_SCAN_BASELINE_ONLY
    // The benchmark's variant: the path of a processor without AVX2.
    return false;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#endif
}

void scan_divisors(std::int32_t n, std::int32_t& candidate, std::int32_t& smallest,
                   std::int32_t& largest, bool& found) {
    candidate = 2;
    if (n < 3) return;
    if (avx2_usable())
        scan_candidates_avx2(n, 2, n - 1, smallest, largest, found);
    else
        scan_candidates_baseline(n, 2, n - 1, smallest, largest, found);
    candidate = n;
}
