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

// The same for one program on two inputs, each with the exit status it
// must end with: the median time of each and the median of the pairs'
// differences (second minus first).
struct input_comparison {
    double first_seconds;
    double second_seconds;
    double difference_seconds;
};
input_comparison compare_inputs(const std::string& program, const std::string& first_input,
                                int first_status, const std::string& second_input,
                                int second_status, int pairs);

// The peak resident memory of one run of `program` on `input`, in kB, as
// `peak_of` (the small launcher beside the benchmarks) measures it; the
// run must end with `status`.
long peak_kilobytes(const std::string& peak_of, const std::string& program,
                    const std::string& input, int status);

// guesswell's input for a whole game: the guesses 1 to 100, which find
// the secret it draws from the clock after some fifty wrong ones, then
// the line for the closing pause.
std::string whole_game();
