// The exception-style fatal stop as a process shows it: failed checks, bad
// real entries and floating-point traps raised by the hardware, through a
// probe program that links the console library in that style; and what the
// plain style does differently, through the same probe in that style.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "report_check.hpp"
#include "run_program.hpp"

namespace {

const std::string probe = PROBE_PATH;
const std::string plain_probe = PLAIN_PROBE_PATH;
const std::string probe_file = "console/tests/exception_probe.cpp";

// The line of the probe's source that carries "probe: <marker>".
int probe_line(const std::string& marker) {
    std::ifstream source(PROBE_SOURCE);
    std::string text;
    for (int number = 1; std::getline(source, text); ++number)
        if (text.ends_with("// probe: " + marker)) return number;
    ADD_FAILURE() << "no line marked " << marker;
    return -1;
}

std::vector<std::string> report_lines(const std::string& err) {
    std::vector<std::string> lines;
    for (size_t from = 0, end; (end = err.find("\r\n", from)) != std::string::npos; from = end + 2)
        lines.push_back(err.substr(from, end - from));
    return lines;
}

// Whether a frame line names this routine at this line of the probe.
bool names(const std::string& frame, const std::string& routine, int line) {
    return frame.ends_with("  " + routine + ",  line " + std::to_string(line) + " of " + probe_file);
}

// The frame lines of a trap twenty calls deep, `count` of them from
// `first` on: each names the descent (the innermost, whose call may be
// taken for the line before it, also that line).
void expect_descents(const std::vector<std::string>& lines, size_t first, size_t count) {
    for (size_t i = first; i < first + count; ++i)
        EXPECT_TRUE(names(lines[i], "multiply_deep", probe_line("descend")) ||
                    (i == first && names(lines[i], "multiply_deep", probe_line("descend") - 1)))
            << lines[i];
}

struct trap_case {
    const char* input;
    const char* description;
    const char* routine;  // holding the operation, marked with its name
};

const trap_case traps[] = {
    {"2\n1e300\n1e300\n", "EOverflow: Floating point overflow", "multiply"},
    {"2\n-1e200\n1e200\n", "EOverflow: Floating point overflow", "multiply"},
    {"3\n1e300\n1e-300\n", "EOverflow: Floating point overflow", "divide"},
    {"4\n1.7e308\n-1.7e308\n", "EOverflow: Floating point overflow", "subtract"},
    {"2\ninf\n0\n", "EInvalidOp: Invalid floating point operation", "multiply"},
    {"2\n-0\n-inf\n", "EInvalidOp: Invalid floating point operation", "multiply"},
    {"3\n0\n0\n", "EInvalidOp: Invalid floating point operation", "divide"},
    {"3\ninf\n-inf\n", "EInvalidOp: Invalid floating point operation", "divide"},
    {"4\ninf\ninf\n", "EInvalidOp: Invalid floating point operation", "subtract"},
    // Division by zero is a trap too; its code, 200, has no description
    // of its own.
    {"3\n1\n0\n", "EInOutError: Unknown Run-Time error : 200", "divide"},
};

TEST(exception_report, a_trap_names_the_faulting_operation) {
    for (const trap_case& c : traps) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        run_result run = run_program(probe, c.input);
        int line = 0;
        EXPECT_TRUE(matches_report(run.err, exception_report(c.description, probe_file, c.routine),
                                   &line));
        EXPECT_EQ(line, probe_line(c.routine));
        // The next line is the caller: the probe's main routine.
        std::vector<std::string> lines = report_lines(run.err);
        ASSERT_GE(lines.size(), 5u);
        EXPECT_TRUE(lines[3].find("  main, ") != std::string::npos) << lines[3];
        // The statement begun before the operation is handed over after
        // the report; nothing of the probe's own follows.
        EXPECT_EQ(run.out, "= ");
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_status, 217);
    }
}

TEST(exception_report, arithmetic_that_does_not_fault_goes_on) {
    // A NaN passes through quietly: the NaN of the entry (FFF8...), or the
    // processor's default NaN (7FF8...) where arithmetic does not carry an
    // operand's NaN on (RISC-V).
    const char* const quiet_nan = "= FFF8000000000000\r\n";
    const char* const default_nan = "= 7FF8000000000000\r\n";
    const struct {
        const char* input;
        const char* output;
        const char* or_output;
    } cases[] = {
        {"2\ninf\n2\n", "= 7FF0000000000000\r\n", nullptr},  // infinity is no overflow
        {"2\n1e-300\n1e-300\n", "= 0000000000000000\r\n", nullptr},  // underflow passes
        {"2\n1e-310\n0.5\n", "= 0000093445B87316\r\n", nullptr},  // a denormal operand passes
        {"2\nnan\n1\n", quiet_nan, default_nan},
        {"4\nnan\ninf\n", quiet_nan, default_nan},
        {"3\n1\ninf\n", "= 0000000000000000\r\n", nullptr},
    };
    for (auto [input, output, or_output] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(input)));
        run_result run = run_program(probe, input);
        if (or_output == nullptr || run.out != or_output) {
            EXPECT_EQ(run.out, output);
        }
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_status, 0);
    }
}

TEST(exception_report, a_nan_traps_where_it_is_compared_with_zero) {
    for (const char* routine : {"is_zero", "is_negative", "is_positive"}) {
        std::string operation = routine == std::string("is_zero")       ? "5"
                                : routine == std::string("is_negative") ? "6"
                                                                        : "7";
        for (const char* nan : {"nan", "-NaN"}) {
            SCOPED_TRACE(std::string(routine) + " of " + nan);
            run_result run = run_program(probe, operation + "\n" + nan + "\n");
            EXPECT_TRUE(matches_report(
                run.err,
                exception_report("EInvalidOp: Invalid floating point operation",
                                 "console/compare.cpp", routine)));
            std::vector<std::string> lines = report_lines(run.err);
            ASSERT_GE(lines.size(), 5u);
            EXPECT_TRUE(names(lines[3], "main", probe_line(routine))) << lines[3];
            EXPECT_EQ(run.out, "= ");
            EXPECT_EQ(run.exit_status, 217);
        }
    }
    // The same comparisons of numbers do not trap.
    const std::pair<const char*, const char*> answers[] = {
        {"5\n-0\n", "= 3FF0000000000000\r\n"},    {"5\n1e-320\n", "= 0000000000000000\r\n"},
        {"6\n-0\n", "= 0000000000000000\r\n"},    {"6\n-inf\n", "= 3FF0000000000000\r\n"},
        {"7\n1e-320\n", "= 3FF0000000000000\r\n"}, {"7\n-1\n", "= 0000000000000000\r\n"},
    };
    for (auto [input, output] : answers) {
        SCOPED_TRACE(testing::PrintToString(std::string(input)));
        run_result run = run_program(probe, input);
        EXPECT_EQ(run.out, output);
        EXPECT_EQ(run.exit_status, 0);
    }
}

TEST(exception_report, at_most_16_calling_routines) {
    run_result run = run_program(probe, "9\n1e300\n1e300\n");
    EXPECT_TRUE(matches_report(
        run.err, exception_report("EOverflow: Floating point overflow", probe_file, "multiply")));
    std::vector<std::string> lines = report_lines(run.err);
    ASSERT_EQ(lines.size(), 3u + 16u + 1u);
    expect_descents(lines, 3, 16);
    EXPECT_EQ(run.exit_status, 217);
}

// The same probe in the plain style, whose cap is lower.
TEST(plain_report, at_most_9_calling_routines) {
    run_result run = run_program(plain_probe, "9\n1e300\n1e300\n");
    EXPECT_TRUE(matches_report(run.err, plain_report(205, probe_file, "multiply")));
    std::vector<std::string> lines = report_lines(run.err);
    ASSERT_EQ(lines.size(), 2u + 9u + 1u);
    expect_descents(lines, 2, 9);
    EXPECT_EQ(run.exit_status, 205);
}

// A code does not fit the 8 bits of a Linux exit status above 255: the
// status is then 255, never the code's low bits, which would read 0, a
// success, for 256.
TEST(plain_report, a_code_above_255_exits_with_255) {
    SKIP_WHERE_NOT_MET(surrounding_need::eight_bit_status);
    for (unsigned code : {255u, 256u, 257u, 300u, 512u, 65535u}) {
        SCOPED_TRACE(code);
        run_result run = run_program(plain_probe, "8\n" + std::to_string(code) + "\n");
        EXPECT_TRUE(matches_report(run.err, plain_report(code, probe_file, "main")));
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_status, 255);
    }
}

TEST(exception_report, a_bad_real_entry) {
    const std::pair<const char*, const char*> cases[] = {
        {"1\nx\n", "read x"}, {"1\n2,5\n", "read x"}, {"1\n", "read x"},
        {"1\n\x1a", "read x"}, {"2\n1\n-\n", "read y"}, {"2\n1\n", "read y"},
    };
    for (auto [input, marker] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(input)));
        for (input_kind kind : {input_kind::file, input_kind::pipe}) {
            run_result run = run_program(probe, input, {.input = kind});
            int line = 0;
            EXPECT_TRUE(matches_report(
                run.err, exception_report("EInOutError: Invalid input", probe_file, "main"), &line));
            EXPECT_EQ(line, probe_line(marker));
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.exit_status, 217);
        }
    }
    // Input that ends after blanks gives +0.0 without an error.
    for (const char* input : {"1\n   ", "1\n\n", "1\n \t\n\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(input)));
        run_result run = run_program(probe, input, {.input = input_kind::file});
        EXPECT_EQ(run.out, "= 0000000000000000\r\n");
        EXPECT_EQ(run.exit_status, 0);
    }
    run_result run = run_program(probe, "1\n-1e400\n");
    EXPECT_EQ(run.out, "= FFF0000000000000\r\n");
    EXPECT_EQ(run.exit_status, 0);
}

// Lines come from the program's own image alone: the frame of the C
// library that called main is its address, whatever debug files the
// machine has (the test packages bring the C library's), so that a report
// costs the same everywhere.
TEST(exception_report, the_frame_below_main_is_its_address_alone) {
    SKIP_WHERE_NOT_MET(surrounding_need::c_library_calls_main);
    run_result run = run_program(probe, "1\nx\n");
    std::vector<std::string> lines = report_lines(run.err);
    ASSERT_GE(lines.size(), 5u) << run.err;
    EXPECT_TRUE(names(lines[2], "main", probe_line("read x"))) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex("  \\$[0-9A-F]{16}"))) << lines[3];
    EXPECT_EQ(run.exit_status, 217);
}

TEST(exception_report, a_failed_write_is_disk_full) {
    for (output_kind kind : {output_kind::full_device, output_kind::closed, output_kind::broken_pipe}) {
        SCOPED_TRACE(static_cast<int>(kind));
        run_result run = run_program(probe, "1\n1.5\n", {.output = kind});
        EXPECT_TRUE(matches_report(run.err,
                                   exception_report("EInOutError: Disk Full", probe_file, "main")));
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_status, 217);
    }
}

TEST(exception_report, descriptions_of_the_codes) {
    const std::pair<unsigned, const char*> cases[] = {
        {2, "EInOutError: File not found"},
        {3, "EInOutError: Invalid filename"},
        {4, "EInOutError: Too many open files"},
        {5, "EInOutError: Access denied"},
        {6, "EInOutError: Invalid file handle"},
        {15, "EInOutError: Invalid drive specified"},
        {100, "EInOutError: Read past end of file"},
        {101, "EInOutError: Disk Full"},
        {102, "EInOutError: File not assigned"},
        {103, "EInOutError: File not open"},
        {104, "EInOutError: File not open for input"},
        {105, "EInOutError: File not open for output"},
        {106, "EInOutError: Invalid input"},
        {205, "EOverflow: Floating point overflow"},
        {207, "EInvalidOp: Invalid floating point operation"},
        {7, "EInOutError: Unknown Run-Time error : 007"},
        {150, "EInOutError: Unknown Run-Time error : 150"},
        {1, "EInOutError: Unknown Run-Time error : 001"},
        {200, "EInOutError: Unknown Run-Time error : 200"},
        {206, "EInOutError: Unknown Run-Time error : 206"},
        {236, "EInOutError: Unknown Run-Time error : 236"},
        {237, "EInOutError: Unknown Run-Time error : 237"},
        {65535, "EInOutError: Unknown Run-Time error : 65535"},
    };
    for (auto [code, description] : cases) {
        SCOPED_TRACE(code);
        run_result run = run_program(probe, "8\n" + std::to_string(code) + "\n");
        int line = 0;
        EXPECT_TRUE(matches_report(run.err, exception_report(description, probe_file, "main"),
                                   &line));
        EXPECT_EQ(line, probe_line("requested code"));
        EXPECT_EQ(run.exit_status, 217);
    }
}

TEST(exception_report, a_report_that_cannot_be_written_still_ends_with_217) {
    for (output_kind kind : {output_kind::full_device, output_kind::closed, output_kind::broken_pipe}) {
        SCOPED_TRACE(static_cast<int>(kind));
        for (const char* input : {"1\nx\n", "2\n1e300\n1e300\n", "8\n7\n"}) {
            SCOPED_TRACE(testing::PrintToString(std::string(input)));
            run_result run = run_program(probe, input, {.error = kind});
            EXPECT_EQ(run.signal, 0);
            EXPECT_EQ(run.exit_status, 217);
        }
        // The output buffered before the trap is handed over all the same.
        run_result run = run_program(probe, "2\n1e300\n1e300\n", {.error = kind});
        EXPECT_EQ(run.out, "= ");
    }
}

}  // namespace
