// The AVX-512BW path of x86-64: eight divisions to a vector below the
// switch point; from there on 16 32-bit lanes or 32 16-bit lanes to a
// vector, in the shape of kernels.hpp's "32 lanes of 16 bits", which the
// model of this path (portable.cpp) shares so that every build tests it.
// Its routines are built for AVX-512BW alone (the target attribute), the
// rest of the program for the baseline, so that the program runs on every
// x86-64 processor and takes this path where avx512_usable() says it may.
#include <immintrin.h>
#if defined(__linux__)
#include <sys/platform/x86.h>
#else
#include <cpuid.h>
#endif

#include "division.hpp"
#include "kernels.hpp"

namespace {

#define AVX512_TARGET "avx512f,avx512bw"

// _mm512_roundscale_pd truncates with exceptions suppressed, the compare
// is quiet and sets a mask; the rest keeps to the rules of division.hpp.
__attribute__((target(AVX512_TARGET)))
void divide_candidates_avx512(std::int32_t n, std::int32_t first, std::int32_t last,
                              std::int32_t& smallest, std::int32_t& largest, bool& found) {
    constexpr int vectors = block_size / 8;
    const __m512d dividend = _mm512_set1_pd(n);
    const __m512d step = _mm512_set1_pd(block_size);
    __m512d candidates[vectors];
    for (int v = 0; v < vectors; ++v) {
        double lane = static_cast<double>(first) + 8 * v;
        candidates[v] = _mm512_setr_pd(lane, lane + 1, lane + 2, lane + 3, lane + 4, lane + 5,
                                       lane + 6, lane + 7);
    }
    for (std::int64_t base = first; base <= last; base += block_size) {
        unsigned divides = 0;
        for (int v = 0; v < vectors; ++v) {
            __m512d quotient = _mm512_div_pd(dividend, candidates[v]);
            // In its masked form, all lanes taken: the plain one starts from
            // an undefined vector that GCC 12 warns about.
            __m512d whole = _mm512_mask_roundscale_pd(quotient, 0xff, quotient,
                                                      _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
            __mmask8 exact = _mm512_cmp_pd_mask(quotient, whole, _CMP_EQ_OQ);
            divides |= static_cast<unsigned>(exact) << (8 * v);
            candidates[v] = _mm512_add_pd(candidates[v], step);
        }
        divides &= lanes_up_to(last, base);
        if (divides != 0) take_divisors(base, divides, smallest, largest, found);
    }
}

__attribute__((noinline, target(AVX512_TARGET)))
bool lower_lanes_avx512(std::uint32_t* lanes, std::uint32_t step, int steps) {
    return lower_lanes<wide_vector>(lanes, step, steps);
}

// The twin of folds_compared (kernels.hpp), which the model of this path
// takes: one instruction (vptestnmw) gives the mask of the elements at 0,
// where the generic form compares and then builds the mask element by
// element, 32 of them, at an alarm (about every other block). With the
// generic form the scan of 2147483647 took about 10% longer on an AMD
// EPYC (Zen 5).
struct folds_compared_avx512 {
    __attribute__((target(AVX512_TARGET)))
    static std::uint64_t at_zero(const wide_narrow_lanes& fold) {
        __m512i lanes = reinterpret_cast<__m512i>(fold);
        return _mm512_testn_epi16_mask(lanes, lanes);
    }

    __attribute__((target(AVX512_TARGET)))
    static bool any_at_zero(const wide_narrow_lanes& fold) { return at_zero(fold) != 0; }
};

__attribute__((noinline, target(AVX512_TARGET)))
void sweep_narrow_lanes_avx512(std::uint32_t candidate, std::uint32_t remainder,
                               std::uint32_t quotient, std::uint32_t whole_steps,
                               std::int32_t& smallest, std::int32_t& largest, bool& found) {
    sweep_narrow_lanes<wide_narrow_lanes, wide_narrow_lanes, 0, wide_steps_per_block,
                       folds_compared_avx512>(candidate, remainder, quotient, whole_steps,
                                              smallest, largest, found);
}

using avx512_runs = run_kernels<wide_lanes_per_step, lower_lanes_avx512, wide_narrow_per_step,
                                sweep_narrow_lanes_avx512, wide_narrow_limit>;

}  // namespace

void scan_candidates_avx512(std::int32_t n, std::int32_t first, std::int32_t last,
                            std::int32_t& smallest, std::int32_t& largest, bool& found,
                            bool narrow) {
    scan_candidates_by(divide_candidates_avx512, avx512_runs{}, n, first, last, smallest,
                       largest, found, narrow);
}

bool avx512_usable() {
#if defined(DIVISOR_SCAN_AVX2_AT_MOST) || defined(DIVISOR_SCAN_BASELINE_AT_MOST)
    // The benchmark's variants: the path of a processor without AVX-512BW.
    return false;
#elif defined(__linux__)
    // As for AVX2 (avx2.cpp): the C library asked at start-up, and an
    // active feature is one whose registers the system saves too.
    return CPU_FEATURE_ACTIVE(AVX512BW);
#else
    // The processor has the instructions; the system must also save the
    // mask registers and all 32 of 512 bits on a switch of threads, which
    // it says in XCR0 (bits 1 and 2: SSE and AVX state, 5 to 7: the mask
    // registers, the upper halves of zmm0 to 15, zmm16 to 31), readable by
    // xgetbv once the processor says the system has turned XSAVE on.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw")) return false;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) return false;
    unsigned low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned saved = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7);
    return (low & saved) == saved;
#endif
}
