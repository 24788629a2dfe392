// Times two commands on the same input in one run, in alternating pairs,
// and gives the median time of each and the median of the pairs' ratios.
#pragma once

#include <string>

struct comparison {
    double program_seconds;    // the median of the program's runs
    double reference_seconds;  // the median of the reference's runs
    double ratio;              // the median of program / reference over the pairs
};

// Each pair is one run of each command, one right after the other, the
// program first in one pair and the reference first in the next. A machine
// whose load comes and goes slows both runs of a pair alike, so the ratio
// of a pair holds where the times themselves do not, and the median of the
// ratios passes over the pairs that a burst split. At least 9 pairs.
comparison compare_runs(const std::string& program, const std::string& reference,
                        const std::string& input, int pairs);
