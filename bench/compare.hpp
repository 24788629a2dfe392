// Times two commands on the same input, alternately, in one run, and prints
// the best time of each and their ratio.
#pragma once

#include <string>

struct comparison {
    double program_seconds;
    double reference_seconds;
    double ratio;  // program / reference
};

// What a comparison keeps of its rounds: the best time of each command,
// for long runs, or the median, for runs so short that the odd round
// delayed by the machine would otherwise decide.
enum class statistic { best, median };

comparison compare_runs(const std::string& program, const std::string& reference,
                        const std::string& input, int rounds,
                        statistic kept = statistic::best);
