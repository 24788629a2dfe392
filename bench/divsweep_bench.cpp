// divsweep on 2147483647 (2147483645 candidates, all tried) against the
// plain remainder loop, whole processes, on each path of the processor
// that the program can take: at least 300 times faster with AVX-512BW, 150
// with AVX2 and 70 on the baseline path every x86-64 processor has, by the
// median of the ratios of 9 alternating pairs. A path the processor cannot
// run is named with what it lacks, and has no verdict. A path with no floor
// (NEON, the portable one) is timed and its ratio shown: no core has run
// it yet to tell what it should reach. Then the scan alone, in this
// process, on each path the processor can run, in time-stamp ticks per
// candidate and candidates per tick where the processor has a time-stamp
// counter (at least 60 candidates per tick with AVX-512BW).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "compare.hpp"
#include "divisor_scan.hpp"
#include "time_stamp.hpp"

namespace {

const char* const input = "2147483647\n\n";
constexpr std::int32_t n = 2147483647;

// How each path is named here, what the processor needs for it (nullptr:
// every processor of the build has it), and the least it must reach, whole
// processes and in the scan alone (0: none).
struct path_floor {
    const char* path;
    const char* label;
    const char* needs;
    double least;
    double least_per_tick;
};
const path_floor floors[] = {
    {"avx512bw", "AVX-512BW path", "AVX-512BW", 300, 60},
    {"avx2", "AVX2 path", "AVX2", 150, 0},
    {"baseline", "baseline path", nullptr, 70, 0},
    {"neon", "NEON path", nullptr, 0, 0},
    {"portable", "portable path", nullptr, 0, 0},
    {"avx512bw_model", "model of the AVX-512BW path", nullptr, 0, 0},
};

path_floor floor_of(const char* path) {
    for (const path_floor& known : floors)
        if (std::strcmp(known.path, path) == 0) return known;
    return {path, path, nullptr, 0, 0};
}

// The program that takes each path where the processor can run it:
// divsweep itself takes the first; its variants, built to take no path
// above theirs, the others.
struct program_of {
    const char* path;
    const char* program;
};
const program_of programs[] = {
#ifdef DIVSWEEP_BASELINE_PATH
    {"avx512bw", DIVSWEEP_PATH},
    {"avx2", DIVSWEEP_AVX2_PATH},
    {"baseline", DIVSWEEP_BASELINE_PATH},
#endif
    {nullptr, nullptr},
};

const char* program_taking(const scan_path& path) {
    for (const program_of& known : programs)
        if (known.path != nullptr && std::strcmp(known.path, path.name) == 0)
            return known.program;
    if (&path == &scan_paths().front()) return DIVSWEEP_PATH;
    return nullptr;
}

void say_lacking(const char* what, const path_floor& known) {
    std::printf("%s: no %s here, not timed\n", what, known.needs ? known.needs : "way to run it");
}

bool at_least(const char* what, comparison result, double least) {
    double faster = 1 / result.ratio;
    std::printf("%s: %.4f s, remainder loop %.3f s, ratio %.5f, %.1f times faster (at least %.0f)\n",
                what, result.program_seconds, result.reference_seconds, result.ratio, faster,
                least);
    return faster >= least;
}

// `program`, which takes `path`.
bool compare_program(const char* program, const path_floor& known) {
    char what[100];
    std::snprintf(what, sizeof what, "divsweep 2147483647, %s", known.label);
    return at_least(what, compare_runs(program, DIVSWEEP_REFERENCE_PATH, input, 9), known.least);
}

// The best of a few scans of every candidate of n.
bool time_scan(const path_floor& known, scan_function scan) {
    const char* what = known.label;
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
    if (!has_time_stamp) {
        std::printf("%s, the scan alone: %.1f ms, %.4f ns per candidate\n", what,
                    best_seconds * 1e3, best_seconds * 1e9 / (n - 2));
        return true;
    }
    double per_tick = (n - 2) / static_cast<double>(best_ticks);
    std::printf("%s, the scan alone: %.1f ms, %.4f time-stamp ticks per candidate, "
                "%.1f candidates per tick",
                what, best_seconds * 1e3, 1 / per_tick, per_tick);
    if (known.least_per_tick == 0) {
        std::printf("\n");
        return true;
    }
    std::printf(" (at least %.0f)\n", known.least_per_tick);
    return per_tick >= known.least_per_tick;
}

}  // namespace

int main() {
    bool ok = true;
    for (const scan_path& path : scan_paths()) {
        const char* program = program_taking(path);
        if (program == nullptr) continue;
        path_floor known = floor_of(path.name);
        if (path.usable())
            ok = compare_program(program, known) && ok;
        else
            say_lacking((std::string("divsweep 2147483647, ") + known.label).c_str(), known);
    }
    for (const scan_path& path : scan_paths()) {
        path_floor known = floor_of(path.name);
        if (path.usable())
            ok = time_scan(known, path.scan) && ok;
        else
            say_lacking((std::string(known.label) + ", the scan alone").c_str(), known);
    }
    return ok ? 0 : 1;
}
