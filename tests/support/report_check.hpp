// Checks the shape of a fatal-stop report on standard error, byte for byte
// where the shape is fixed, and returns the address it reports.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct report_expectation {
    std::string first_line_head;  // e.g. "Runtime error 106 at $"
    std::string first_line_tail;  // after the 16 digits, e.g. ":" or ""
    std::string description;      // the exception style's second line, "" in the plain style
    std::string routine;          // of the first frame line
    std::string file;             // of the first frame line
    int most_chain_lines;         // 9 in the plain style, 16 in the exception style
    // Whether the frame lines may lack the line information (a program
    // short of memory): then the first may be the address alone, or the
    // address with the routine or with the line and file.
    bool line_information_optional = false;
};

// The whole report: first line, optional description, the frame line of
// the error address naming routine and file (where it must), at most `most_chain_lines`
// further frame lines, then an empty line and nothing else.
testing::AssertionResult matches_report(const std::string& err, const report_expectation& expected,
                                        int* line_number = nullptr);

inline report_expectation plain_report(unsigned code, std::string file,
                                       std::string routine = "main") {
    return {"Runtime error " + std::to_string(code) + " at $", "", "", std::move(routine),
            std::move(file), 9};
}

inline report_expectation exception_report(std::string description, std::string file,
                                           std::string routine = "main") {
    return {"An unhandled exception occurred at $", ":", std::move(description),
            std::move(routine), std::move(file), 16};
}

// The number of the one line of the source file `file` (a path on this
// machine) that holds `text`; a failure of the test, and -1, when not
// exactly one line does.
int source_line(const std::string& file, const std::string& text);
