// divsweep on 2147483647 (2147483645 candidates, all tried) against the
// plain remainder loop: at least 50 times faster where the processor has
// AVX2, and at least 10 times on the baseline path every processor has.
#include <cstdio>

#include "compare.hpp"

namespace {

const char* const input = "2147483647\n\n";

bool at_least(const char* what, comparison result, double least) {
    double faster = result.reference_seconds / result.program_seconds;
    std::printf("%s: %.3f s, remainder loop %.3f s, ratio %.4f, %.1f times faster (at least %.0f)\n",
                what, result.program_seconds, result.reference_seconds, result.ratio, faster,
                least);
    return faster >= least;
}

}  // namespace

int main() {
    __builtin_cpu_init();
    bool avx2 = __builtin_cpu_supports("avx2");
    bool ok = at_least(avx2 ? "divsweep 2147483647, AVX2 path" : "divsweep 2147483647, baseline path",
                       compare_runs(DIVSWEEP_PATH, DIVSWEEP_REFERENCE_PATH, input, 3),
                       avx2 ? 50 : 10);
    if (avx2)
        ok = at_least("divsweep 2147483647, baseline path",
                      compare_runs(DIVSWEEP_BASELINE_PATH, DIVSWEEP_REFERENCE_PATH, input, 3), 10) &&
             ok;
    return ok ? 0 : 1;
}
