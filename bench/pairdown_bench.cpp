// pairdown on 2147483647 and 1 (2147483646 subtractions) against the plain
// loop. The program must keep pace: a ratio of at most 1.1, the median of
// the ratios of 9 alternating pairs.
#include <cstdio>

#include "compare.hpp"

int main() {
    comparison result = compare_runs(PAIRDOWN_PATH, PAIRDOWN_REFERENCE_PATH, "2147483647\n1\n\n", 9);
    std::printf("pairdown 2147483647 1: %.3f s, plain loop %.3f s, ratio %.3f (at most 1.1)\n",
                result.program_seconds, result.reference_seconds, result.ratio);
    return result.ratio <= 1.1 ? 0 : 1;
}
