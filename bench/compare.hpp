// Times two commands on the same input, alternately, in one run, and prints
// the best time of each and their ratio.
#pragma once

#include <string>

struct comparison {
    double program_seconds;
    double reference_seconds;
    double ratio;  // program / reference
};

comparison compare_runs(const std::string& program, const std::string& reference,
                        const std::string& input, int rounds);
