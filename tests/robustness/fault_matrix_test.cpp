// Every program against broken streams, each made for real: a full device,
// closed descriptors, a pipe without a reader, a directory as input, a
// non-blocking input. Each must end with the code the failure maps to.
#include <gtest/gtest.h>

#include "programs.hpp"
#include "report_check.hpp"
#include "run_program.hpp"

namespace {

struct fault {
    const char* what;
    run_options options;
    unsigned code;                       // the plain style's code and exit status
    const char* description;             // the exception style's second line
};

const fault faults[] = {
    {"output to a full device", {.output = output_kind::full_device}, 101, "EInOutError: Disk Full"},
    {"output closed", {.output = output_kind::closed}, 101, "EInOutError: Disk Full"},
    {"output to a pipe without a reader", {.output = output_kind::broken_pipe}, 101,
     "EInOutError: Disk Full"},
    {"input closed", {.input = input_kind::closed}, 6, "EInOutError: Invalid file handle"},
    {"input a directory", {.input = input_kind::directory}, 5, "EInOutError: Access denied"},
};

class fault_matrix : public testing::TestWithParam<program_under_test> {};

TEST_P(fault_matrix, each_broken_stream_ends_with_its_code) {
    const program_under_test& program = GetParam();
    for (const fault& f : faults) {
        SCOPED_TRACE(f.what);
        run_result run = run_program(program.path, program.dialogue, f.options);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.signal, 0);
        if (program.exception_style) {
            EXPECT_EQ(run.exit_status, 217);
            EXPECT_TRUE(matches_report(run.err, exception_report(f.description, program.source_file)));
        } else {
            EXPECT_EQ(run.exit_status, static_cast<int>(f.code));
            EXPECT_TRUE(matches_report(run.err, plain_report(f.code, program.source_file)));
        }
    }
}

TEST_P(fault_matrix, without_standard_error_the_status_still_tells) {
    const program_under_test& program = GetParam();
    for (output_kind error : {output_kind::closed, output_kind::full_device, output_kind::broken_pipe}) {
        run_result run = run_program(program.path, program.dialogue,
                                     {.output = output_kind::full_device, .error = error});
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_status, program.exception_style ? 217 : 101);
    }
}

TEST_P(fault_matrix, a_non_blocking_input_is_waited_for) {
    const program_under_test& program = GetParam();
    run_result run = run_program(program.path, program.dialogue, {.input = input_kind::nonblocking_pipe});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    if (!program.dialogue_output.empty()) EXPECT_EQ(run.out, program.dialogue_output);
}

INSTANTIATE_TEST_SUITE_P(programs, fault_matrix, testing::ValuesIn(programs_under_test()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
