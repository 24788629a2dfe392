// Every program fed random byte strings made of what entries are made of
// (blanks, digits, signs, base marks, points, exponent marks, CR, LF, the
// end mark 26, NUL, bytes above 127, lines longer than a buffer). Each run
// must end by itself, never by a signal, with a status the program defines
// and a well-formed report whenever that status is not 0.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "programs.hpp"
#include "report_check.hpp"
#include "run_program.hpp"

namespace {

const std::string pieces[] = {
    " ", "\t", "\n", "\r", "\r\n", "\x1a", std::string(1, '\0'), "\x80", "\xff", "\xe9",
    "0", "1", "7", "9", "42", "100", "2147483647", "4294967296", "9223372036854775808",
    "+", "-", "$", "x", "0x", "%", "&", "F", "a", ".", ",", "e", "E", "e-", "inf", "NaN", "1e308",
};

std::string random_bytes(std::mt19937& random) {
    std::string input;
    int count = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < count; ++i) {
        if (std::uniform_int_distribution<int>(0, 30)(random) == 0) {
            // A line longer than the input buffer.
            input += std::string(std::uniform_int_distribution<int>(250, 600)(random), ' ') + "5\n";
            continue;
        }
        input += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
    }
    return input;
}

const char* const descriptions[] = {
    "EInOutError: Invalid input",
    "EOverflow: Floating point overflow",
    "EInvalidOp: Invalid floating point operation",
};

class random_input : public testing::TestWithParam<program_under_test> {};

TEST_P(random_input, every_run_ends_with_a_defined_status) {
    const program_under_test& program = GetParam();
    std::mt19937 random(20261222);
    for (int run_number = 0; run_number < 150; ++run_number) {
        std::string input = random_bytes(random);
        SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(input));
        run_result run = run_program(program.path, input, {.timeout_ms = 30000});
        ASSERT_FALSE(run.timed_out);
        ASSERT_EQ(run.signal, 0);
        if (run.exit_status == 0) {
            EXPECT_EQ(run.err, "");
        } else if (program.exception_style) {
            ASSERT_EQ(run.exit_status, 217);
            bool described = false;
            for (const char* description : descriptions)
                described = described || run.err.find(std::string("\r\n") + description + "\r\n") != std::string::npos;
            ASSERT_TRUE(described) << run.err;
            // The first frame may lie in a routine the program calls.
            std::string description = run.err.substr(run.err.find("\r\n") + 2);
            description = description.substr(0, description.find("\r\n"));
            report_expectation shape = exception_report(description, ".+", ".+");
            EXPECT_TRUE(matches_report(run.err, shape));
        } else {
            bool allowed = run.exit_status == 106 || (program.name == "guesswell" && run.exit_status == 100);
            ASSERT_TRUE(allowed) << "status " << run.exit_status << ", report:\n" << run.err;
            EXPECT_TRUE(matches_report(run.err, plain_report(run.exit_status, program.source_file)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(programs, random_input, testing::ValuesIn(programs_under_test()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
