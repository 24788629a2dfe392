// The AVX2 path of x86-64: four divisions to a vector below the switch
// point; from there on 8 32-bit lanes or 16 16-bit lanes to a vector. Its
// routines are built for AVX2 alone (the target attribute), the rest of
// the program for the baseline, so that the program runs on every x86-64
// processor and takes this path where avx2_usable() says it may.
#include <immintrin.h>
#if defined(__linux__)
#include <sys/platform/x86.h>
#endif

#include "division.hpp"
#include "kernels.hpp"

namespace {

// _mm256_round_pd truncates with exceptions suppressed; the rest keeps to
// the rules of division.hpp.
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

using avx2_vector = lane_vector<8>::type;
constexpr int avx2_lanes_per_step = vectors_per_step * 8;

__attribute__((noinline, target("avx2")))
bool lower_lanes_avx2(std::uint32_t* lanes, std::uint32_t step, int steps) {
    return lower_lanes<avx2_vector>(lanes, step, steps);
}

using avx2_narrow_lanes = narrow_vector<std::uint16_t, 16>::type;
using avx2_narrow_order = avx2_narrow_lanes;
constexpr int avx2_narrow_per_step = vectors_per_step * 16;

__attribute__((noinline, target("avx2")))
void sweep_narrow_lanes_avx2(std::uint32_t candidate, std::uint32_t remainder,
                             std::uint32_t quotient, std::uint32_t whole_steps,
                             std::int32_t& smallest, std::int32_t& largest, bool& found) {
    sweep_narrow_lanes<avx2_narrow_lanes, avx2_narrow_order, 0>(
        candidate, remainder, quotient, whole_steps, smallest, largest, found);
}

using avx2_runs = run_kernels<avx2_lanes_per_step, lower_lanes_avx2, avx2_narrow_per_step,
                              sweep_narrow_lanes_avx2, 511>;

}  // namespace

void scan_candidates_avx2(std::int32_t n, std::int32_t first, std::int32_t last,
                          std::int32_t& smallest, std::int32_t& largest, bool& found,
                          bool narrow) {
    scan_candidates_by(divide_candidates_avx2, avx2_runs{}, n, first, last, smallest, largest,
                       found, narrow);
}

bool avx2_usable() {
#ifdef DIVISOR_SCAN_BASELINE_AT_MOST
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
