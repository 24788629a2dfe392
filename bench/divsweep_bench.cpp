// divsweep on 2147483647 (2147483645 candidates, all tried) against the
// plain remainder loop, whole processes: at least 150 times faster where
// the processor has AVX2, and at least 70 times on the baseline path every
// x86-64 processor has, by the median of the ratios of 9 alternating
// pairs. A path with no floor (NEON, the portable one) is timed and its
// ratio shown: no core has run it yet to tell what it should reach. Then
// the scan alone, in this process, on each path the processor can run,
// also in time-stamp ticks per candidate where the processor has a
// time-stamp counter.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "compare.hpp"
#include "divisor_scan.hpp"
#include "time_stamp.hpp"

namespace {

const char* const input = "2147483647\n\n";
constexpr std::int32_t n = 2147483647;

// How each path is named here, and the least it must reach (0: none).
struct path_floor {
    const char* path;
    const char* label;
    double least;
};
const path_floor floors[] = {
    {"avx2", "AVX2 path", 150},
    {"baseline", "baseline path", 70},
    {"neon", "NEON path", 0},
    {"portable", "portable path", 0},
};

path_floor floor_of(const char* path) {
    for (const path_floor& known : floors)
        if (std::strcmp(known.path, path) == 0) return known;
    return {path, path, 0};
}

bool at_least(const char* what, comparison result, double least) {
    double faster = 1 / result.ratio;
    std::printf("%s: %.4f s, remainder loop %.3f s, ratio %.5f, %.1f times faster (at least %.0f)\n",
                what, result.program_seconds, result.reference_seconds, result.ratio, faster,
                least);
    return faster >= least;
}

// The program on `path`: divsweep itself, or its variant built to take
// the baseline path.
bool compare_program(const char* program, const char* path) {
    path_floor known = floor_of(path);
    char what[100];
    std::snprintf(what, sizeof what, "divsweep 2147483647, %s", known.label);
    return at_least(what, compare_runs(program, DIVSWEEP_REFERENCE_PATH, input, 9), known.least);
}

// The best of a few scans of every candidate of n.
void time_scan(const char* what, scan_function scan) {
    double best_seconds = 1e300;
    std::uint64_t best_ticks = ~std::uint64_t{0};
    for (int round = 0; round < 5; ++round) {
        std::int32_t smallest = 0, largest = 0;
        bool found = false;
        auto start = std::chrono::steady_clock::now();
        std::uint64_t ticks = time_stamp();
        scan(n, 2, n - 1, smallest, largest, found, true);
        ticks = time_stamp() - ticks;
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (found) std::printf("%s: a divisor of a prime?\n", what);
        if (seconds < best_seconds) best_seconds = seconds;
        if (ticks < best_ticks) best_ticks = ticks;
    }
    if (has_time_stamp)
        std::printf("%s, the scan alone: %.1f ms, %.4f time-stamp ticks per candidate\n", what,
                    best_seconds * 1e3, static_cast<double>(best_ticks) / (n - 2));
    else
        std::printf("%s, the scan alone: %.1f ms, %.4f ns per candidate\n", what,
                    best_seconds * 1e3, best_seconds * 1e9 / (n - 2));
}

}  // namespace

int main() {
    // The program takes the first path the processor can run.
    const scan_path* taken = nullptr;
    for (const scan_path& path : scan_paths()) {
        if (path.usable()) {
            taken = &path;
            break;
        }
    }
    bool ok = compare_program(DIVSWEEP_PATH, taken->name);
#ifdef DIVSWEEP_BASELINE_PATH
    if (std::strcmp(taken->name, "baseline") != 0)
        ok = compare_program(DIVSWEEP_BASELINE_PATH, "baseline") && ok;
#endif
    for (const scan_path& path : scan_paths())
        if (path.usable()) time_scan(floor_of(path.name).label, path.scan);
    return ok ? 0 : 1;
}
