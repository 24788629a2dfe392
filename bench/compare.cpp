#include "compare.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "run_program.hpp"

namespace {

double timed_run(const std::string& path, const std::string& input) {
    auto start = std::chrono::steady_clock::now();
    run_result run = run_program(path, input, {.timeout_ms = 600000});
    auto stop = std::chrono::steady_clock::now();
    if (run.exit_status != 0) {
        std::fprintf(stderr, "%s failed with status %d\n", path.c_str(), run.exit_status);
        std::exit(2);
    }
    return std::chrono::duration<double>(stop - start).count();
}

}  // namespace

comparison compare_runs(const std::string& program, const std::string& reference,
                        const std::string& input, int rounds) {
    double best_program = 1e300, best_reference = 1e300;
    for (int round = 0; round < rounds; ++round) {
        double p = timed_run(program, input);
        double r = timed_run(reference, input);
        if (p < best_program) best_program = p;
        if (r < best_reference) best_reference = r;
    }
    return {best_program, best_reference, best_program / best_reference};
}
