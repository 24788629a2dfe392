// divsweep on 2147483647 (2147483645 candidates, all tried) against the
// plain remainder loop, whole processes: on x86-64, at least 150 times
// faster where the processor has AVX2, and at least 70 times on the
// baseline path every processor has, by the median of the ratios of 9
// alternating pairs. Then the scan alone, in this process,
// on each path: on x86-64 also its time-stamp counter ticks per candidate.
// On 64-bit ARM the NEON path is timed and its ratio shown, with no floor
// set: no ARM core has run it yet to tell what it should reach.
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "compare.hpp"
#include "divisor_scan.hpp"

namespace {

const char* const input = "2147483647\n\n";
constexpr std::int32_t n = 2147483647;

bool at_least(const char* what, comparison result, double least) {
    double faster = 1 / result.ratio;
    std::printf("%s: %.4f s, remainder loop %.3f s, ratio %.5f, %.1f times faster (at least %.0f)\n",
                what, result.program_seconds, result.reference_seconds, result.ratio, faster,
                least);
    return faster >= least;
}

using path_function = void (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t&,
                               std::int32_t&, bool&, bool);

// The best of a few scans of every candidate of n.
void time_scan(const char* what, path_function scan) {
    double best_seconds = 1e300;
    std::uint64_t best_ticks = ~std::uint64_t{0};
    for (int round = 0; round < 5; ++round) {
        std::int32_t smallest = 0, largest = 0;
        bool found = false;
        auto start = std::chrono::steady_clock::now();
#if defined(__x86_64__)
        std::uint64_t ticks = __rdtsc();
        scan(n, 2, n - 1, smallest, largest, found, true);
        ticks = __rdtsc() - ticks;
#else
        std::uint64_t ticks = 0;
        scan(n, 2, n - 1, smallest, largest, found, true);
#endif
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (found) std::printf("%s: a divisor of a prime?\n", what);
        if (seconds < best_seconds) best_seconds = seconds;
        if (ticks < best_ticks) best_ticks = ticks;
    }
#if defined(__x86_64__)
    std::printf("%s, the scan alone: %.1f ms, %.4f time-stamp ticks per candidate\n", what,
                best_seconds * 1e3, static_cast<double>(best_ticks) / (n - 2));
#else
    (void)best_ticks;
    std::printf("%s, the scan alone: %.1f ms, %.4f ns per candidate\n", what,
                best_seconds * 1e3, best_seconds * 1e9 / (n - 2));
#endif
}

}  // namespace

int main() {
#if defined(__x86_64__)
    bool avx2 = avx2_usable();
    bool ok = true;
    if (avx2)
        ok = at_least("divsweep 2147483647, AVX2 path",
                      compare_runs(DIVSWEEP_PATH, DIVSWEEP_REFERENCE_PATH, input, 9), 150);
    ok = at_least("divsweep 2147483647, baseline path",
                  compare_runs(DIVSWEEP_BASELINE_PATH, DIVSWEEP_REFERENCE_PATH, input, 9), 70) &&
         ok;
    if (avx2) time_scan("AVX2 path", scan_candidates_avx2);
    time_scan("baseline path", scan_candidates_baseline);
    return ok ? 0 : 1;
#else
#if defined(__aarch64__)
    const char* const path = "NEON path";
    const path_function scan = scan_candidates_neon;
#else
    const char* const path = "portable path";
    const path_function scan = scan_candidates_portable;
#endif
    at_least(path, compare_runs(DIVSWEEP_PATH, DIVSWEEP_REFERENCE_PATH, input, 9), 0);
    time_scan(path, scan);
    return 0;
#endif
}
