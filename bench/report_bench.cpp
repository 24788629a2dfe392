// What a fatal stop's report costs: each program on a bad entry, whose run
// ends with the report, against the same program's good dialogue, in
// alternating pairs: at most 3 ms more, the median of 201 pairs' differences,
// and a peak of at most 4 MB resident, whatever debug files the machine has.
#include <cstdio>
#include <string>

#include "compare.hpp"

int main() {
    const struct {
        const char* name;
        const char* path;
        std::string good_input;
        int bad_status;  // of the entry "x"
    } programs[] = {
        {"quadrel", QUADREL_PATH, "1\n-3\n2\n\n", 217},
        {"guesswell", GUESSWELL_PATH, whole_game(), 106},
        {"divsweep", DIVSWEEP_PATH, "12\n\n", 106},
        {"pairdown", PAIRDOWN_PATH, "12\n18\n\n", 106},
    };
    const double most_seconds = 0.003;
    const long most_kilobytes = 4096;
    bool ok = true;
    for (const auto& program : programs) {
        input_comparison times =
            compare_inputs(program.path, program.good_input, 0, "x\n", program.bad_status, 201);
        long good_peak = peak_kilobytes(PEAK_OF_PATH, program.path, program.good_input, 0);
        long report_peak = peak_kilobytes(PEAK_OF_PATH, program.path, "x\n", program.bad_status);
        std::printf("%s report: %.0f us against a good dialogue's %.0f us, %.0f us more (at most "
                    "%.0f); peak %ld kB against %ld kB (at most %ld)\n",
                    program.name, times.second_seconds * 1e6, times.first_seconds * 1e6,
                    times.difference_seconds * 1e6, most_seconds * 1e6, report_peak, good_peak,
                    most_kilobytes);
        ok = ok && times.difference_seconds <= most_seconds && report_peak <= most_kilobytes;
    }
    return ok ? 0 : 1;
}
