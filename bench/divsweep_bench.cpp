// divsweep on 2147483647 (2147483645 candidates, all tried) against the
// plain remainder loop: at least 4 times faster where the processor has
// AVX2, and never slower on the baseline path every processor has.
#include <cstdio>

#include "compare.hpp"

namespace {

const char* const input = "2147483647\n\n";

bool within(const char* what, comparison result, double most) {
    std::printf("%s: %.3f s, remainder loop %.3f s, ratio %.3f (at most %.2f)\n", what,
                result.program_seconds, result.reference_seconds, result.ratio, most);
    return result.ratio <= most;
}

}  // namespace

int main() {
    __builtin_cpu_init();
    bool avx2 = __builtin_cpu_supports("avx2");
    bool ok = within(avx2 ? "divsweep 2147483647, AVX2 path" : "divsweep 2147483647, baseline path",
                     compare_runs(DIVSWEEP_PATH, DIVSWEEP_REFERENCE_PATH, input, 3),
                     avx2 ? 0.25 : 1.0);
    if (avx2)
        ok = within("divsweep 2147483647, baseline path",
                    compare_runs(DIVSWEEP_BASELINE_PATH, DIVSWEEP_REFERENCE_PATH, input, 3), 1.0) &&
             ok;
    return ok ? 0 : 1;
}
