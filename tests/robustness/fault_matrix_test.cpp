// Every program against broken streams, each made for real: a full device,
// closed descriptors, a pipe without a reader, a directory as input, a
// non-blocking input, a file at its size limit. Each must end with the code
// the failure maps to. Then hostile surroundings: signals blocked by the
// parent or sent from outside, non-blocking outputs whose reader pauses,
// and too little memory for the report's line information.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <string>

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
    // The read fails with EIO, 30 in the table's numbering.
    {"input a terminal that hangs up during the read", {.input = input_kind::hung_up_terminal}, 161,
     "EInOutError: Unknown Run-Time error : 161"},
    {"output a file at its size limit", {.output = output_kind::file, .limit = {RLIMIT_FSIZE, 0}},
     101, "EInOutError: Disk Full"},
    {"output a file that reaches its size limit in the dialogue",
     {.output = output_kind::file, .limit = {RLIMIT_FSIZE, 6}}, 101, "EInOutError: Disk Full"},
};

class fault_matrix : public testing::TestWithParam<program_under_test> {};

// The rows of a table that run on this host. A row that cannot is left
// out; a table none of whose rows could run says it is skipped, with the
// reason, rather than pass having shown nothing.
class table_rows {
public:
    // Whether the row runs: `why_not` is nullptr where it can.
    bool run(const char* why_not) {
        if (why_not == nullptr) {
            ++ran_;
            return true;
        }
        if (reasons_.find(why_not) == std::string::npos)
            reasons_ += (reasons_.empty() ? "" : "; ") + std::string(why_not);
        return false;
    }
    // At the end of the table.
    void skip_if_none_ran() const {
        if (ran_ == 0) GTEST_SKIP() << (reasons_.empty() ? "the table has no rows" : reasons_);
    }

private:
    int ran_ = 0;
    std::string reasons_;  // why rows were left out, each once
};

TEST_P(fault_matrix, each_broken_stream_ends_with_its_code) {
    const program_under_test& program = GetParam();
    table_rows rows;
    for (const fault& f : faults) {
        if (!rows.run(left_out_because(f.options))) continue;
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
    rows.skip_if_none_ran();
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
    if (!program.dialogue_output.empty()) {
        EXPECT_EQ(run.out, program.dialogue_output);
    }
}

// What a program is given, and how it must end.
enum class given { dialogue, bad_entry, trap_dialogue, nothing };
enum class ending { normal_end, report, killed_by_the_signal };

struct surrounding {
    const char* what;
    given input;
    run_options options;
    ending expected;
};

const surrounding surroundings[] = {
    {"a parent that blocks SIGFPE", given::dialogue, {.blocked_signal = SIGFPE}, ending::normal_end},
    {"a trap under a parent that blocks SIGFPE", given::trap_dialogue, {.blocked_signal = SIGFPE},
     ending::report},
    // Another process's SIGFPE is no fault of the program's arithmetic.
    {"SIGFPE sent while the program waits for input", given::nothing,
     {.input = input_kind::silent_pipe, .timeout_ms = 5000, .signal = SIGFPE}, ending::killed_by_the_signal},
    // The report waits for a reader that takes nothing yet; the signal
    // must neither start a second report nor change the status.
    {"SIGFPE sent while a report is being written", given::bad_entry,
     {.error = output_kind::full_pipe, .signal = SIGFPE, .signal_when = signal_moment::writing_to_error},
     ending::report},
    {"SIGFPE sent while a trap report is being written", given::trap_dialogue,
     {.error = output_kind::full_pipe, .signal = SIGFPE, .signal_when = signal_moment::writing_to_error},
     ending::report},
    {"output a non-blocking pipe whose reader pauses", given::dialogue,
     {.output = output_kind::full_nonblocking_pipe}, ending::normal_end},
    {"standard error a non-blocking pipe whose reader pauses", given::bad_entry,
     {.error = output_kind::full_nonblocking_pipe}, ending::report},
    {"a trap report on a non-blocking pipe whose reader pauses", given::trap_dialogue,
     {.error = output_kind::full_nonblocking_pipe}, ending::report},
    // A report needs more stack than the dialogue ever does. The limit
    // counts from the top of the stack, where the kernel has laid the
    // environment and a random gap of up to 8 KB, and the dynamic loader
    // needs 5.7 KB before the program runs: with no environment, 16 KB
    // always leaves room for the program to start.
    {"a failed check with a stack of 16 KB", given::bad_entry,
     {.limit = {RLIMIT_STACK, 16 * 1024}, .empty_environment = true}, ending::report},
    {"a trap with a stack of 16 KB", given::trap_dialogue,
     {.limit = {RLIMIT_STACK, 16 * 1024}, .empty_environment = true}, ending::report},
};

// Why the surrounding is left out for the program in this build; nullptr
// where it applies.
const char* left_out_for(const surrounding& s, const program_under_test& program) {
    if (s.input == given::trap_dialogue && program.trap_dialogue.empty())
        return "the program has no floating-point trap";
#if defined(__SANITIZE_ADDRESS__)
    if (s.options.limit.resource == RLIMIT_STACK)
        return "the address sanitizer's own frames and start-up need more than such a stack holds";
#endif
    return left_out_because(s.options);
}

// Runs the program in the surrounding and checks the way it ends.
void expect_ending(const program_under_test& program, const surrounding& s) {
    std::string input = s.input == given::dialogue        ? program.dialogue
                        : s.input == given::bad_entry     ? bad_entry
                        : s.input == given::trap_dialogue ? program.trap_dialogue
                                                          : "";
    run_result run = run_program(program.path, input, s.options);
    ASSERT_FALSE(run.timed_out);
    switch (s.expected) {
    case ending::normal_end:
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.err, "");
        if (!program.dialogue_output.empty()) {
            EXPECT_EQ(run.out, program.dialogue_output);
        }
        break;
    case ending::report: {
        EXPECT_EQ(run.signal, 0);
        bool trap = s.input == given::trap_dialogue;
        if (program.exception_style) {
            EXPECT_EQ(run.exit_status, 217);
            EXPECT_TRUE(matches_report(
                run.err, exception_report(trap ? "EOverflow: Floating point overflow"
                                               : "EInOutError: Invalid input",
                                          program.source_file)));
        } else {
            EXPECT_EQ(run.exit_status, 106);
            EXPECT_TRUE(matches_report(run.err, plain_report(106, program.source_file)));
        }
        break;
    }
    case ending::killed_by_the_signal:
        EXPECT_EQ(run.signal, s.options.signal);
        EXPECT_EQ(run.err, "");
        break;
    }
}

TEST_P(fault_matrix, hostile_surroundings_change_no_ending) {
    const program_under_test& program = GetParam();
    table_rows rows;
    for (const surrounding& s : surroundings) {
        if (!rows.run(left_out_for(s, program))) continue;
        SCOPED_TRACE(s.what);
        expect_ending(program, s);
    }
    rows.skip_if_none_ran();
}

// Where the program's stack starts, and so how much of a small limit is
// left to it, changes with every start: the rows with a small stack hold
// at every start, not only at most. (With the test's environment passed
// on, about one start in 30 died in the dynamic loader.)
TEST_P(fault_matrix, a_small_stack_holds_at_every_start) {
    const program_under_test& program = GetParam();
    table_rows rows;
    for (const surrounding& s : surroundings) {
        if (s.options.limit.resource != RLIMIT_STACK || !rows.run(left_out_for(s, program))) continue;
        SCOPED_TRACE(s.what);
        for (int start = 0; start < 30 && !HasFailure(); ++start) {
            SCOPED_TRACE(start);
            expect_ending(program, s);
        }
    }
    rows.skip_if_none_ran();
}

// A terminal left non-blocking whose output the user stops with Ctrl+S:
// the program waits, and after Ctrl+Q the whole dialogue arrives.
TEST_P(fault_matrix, a_stopped_non_blocking_terminal_loses_nothing) {
    SKIP_WHERE_NOT_MET(surrounding_need::stopped_terminal);
    const program_under_test& program = GetParam();
    terminal_session session(program.path, true);
    session.type("\x13");
    session.type(program.dialogue);
    EXPECT_TRUE(session.still_running_after(300));
    session.type("\x11");
    EXPECT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(session.error_output(), "");
    if (!program.dialogue_output.empty()) {
        EXPECT_EQ(session.read_for(50), program.dialogue_output);
    }
}

// Whether the dialogue runs to its end under this limit.
bool dialogue_runs(const program_under_test& program, resource_limit limit) {
    run_result run = run_program(program.path, program.dialogue, {.limit = limit});
    return run.exit_status == 0 &&
           (program.dialogue_output.empty() || run.out == program.dialogue_output);
}

// The least limit, to a page, at which the dialogue runs; 0 when it does
// not run even under a generous one.
unsigned long least_running_limit(const program_under_test& program, int resource) {
    unsigned long page = 4096, runs = 1ul << 30, fails = 0;
    if (!dialogue_runs(program, {resource, runs})) return 0;
    while (runs - fails > page) {
        unsigned long middle = (fails + (runs - fails) / 2) / page * page;
        (dialogue_runs(program, {resource, middle}) ? runs : fails) = middle;
    }
    return runs;
}

// At every limit of memory at which the dialogue itself runs, a failed
// check still ends with its report and status, the frame lines reduced to
// their addresses where the line information finds no memory.
TEST_P(fault_matrix, with_little_memory_the_report_still_comes) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space and data than these limits leave";
#endif
    SKIP_WHERE_NOT_MET(surrounding_need::memory_limit);
    const program_under_test& program = GetParam();
    for (int resource : {RLIMIT_DATA, RLIMIT_AS}) {
        SCOPED_TRACE(resource == RLIMIT_DATA ? "data segment" : "address space");
        unsigned long page = 4096, runs = least_running_limit(program, resource);
        ASSERT_NE(runs, 0u);
        int without_line_information = 0;
        for (unsigned long limit = runs; limit < runs + 512 * 1024; limit += 4 * page) {
            SCOPED_TRACE(limit);
            if (!dialogue_runs(program, {resource, limit})) continue;
            run_result run = run_program(program.path, bad_entry, {.limit = {resource, limit}});
            ASSERT_FALSE(run.timed_out);
            EXPECT_EQ(run.signal, 0);
            report_expectation expected = program.exception_style
                                              ? exception_report("EInOutError: Invalid input", program.source_file)
                                              : plain_report(106, program.source_file);
            expected.line_information_optional = true;
            EXPECT_EQ(run.exit_status, program.exception_style ? 217 : 106);
            EXPECT_TRUE(matches_report(run.err, expected));
            if (run.err.find(" of " + program.source_file) == std::string::npos) without_line_information += 1;
        }
        // The limits tried include some at which the report has to do
        // without its line information.
        EXPECT_GT(without_line_information, 0);
    }
}

#ifdef QUADREL_PATH
// The text of a root needs no memory of its own: wherever quadrel's short
// dialogue runs, one whose roots take the longest texts runs as well.
TEST(quadrel_with_little_memory, long_root_texts_still_come) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space and data than these limits leave";
#endif
    SKIP_WHERE_NOT_MET(surrounding_need::memory_limit);
    program_under_test quadrel = programs_under_test().front();
    ASSERT_EQ(quadrel.name, "quadrel");
    const std::string long_roots = "1\n-12345678901.2345\n0\n\n";
    const std::string long_roots_output =
        "a = b = c = Deux racines :\r\nx1 = 0.0000\r\nx2 = 12345678901.2345\r\n";
    const std::string longest_root = "0\n1\n99999999999999984\n\n";
    const std::string longest_root_output = "a = b = c = racine = -99999999999999984.0000\r\n";
    for (int resource : {RLIMIT_DATA, RLIMIT_AS}) {
        SCOPED_TRACE(resource == RLIMIT_DATA ? "data segment" : "address space");
        unsigned long runs = least_running_limit(quadrel, resource);
        ASSERT_NE(runs, 0u);
        for (unsigned long limit = runs; limit < runs + 64 * 1024; limit += 4096) {
            SCOPED_TRACE(limit);
            // At the limits where the short dialogue itself runs, this
            // start too: the least limit was found on other starts.
            if (!dialogue_runs(quadrel, {resource, limit})) continue;
            run_result run = run_program(quadrel.path, long_roots, {.limit = {resource, limit}});
            EXPECT_EQ(run.signal, 0);
            EXPECT_EQ(run.exit_status, 0) << run.err;
            EXPECT_EQ(run.out, long_roots_output);
            run = run_program(quadrel.path, longest_root, {.limit = {resource, limit}});
            EXPECT_EQ(run.exit_status, 0) << run.err;
            EXPECT_EQ(run.out, longest_root_output);
        }
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(programs, fault_matrix, testing::ValuesIn(programs_under_test()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
