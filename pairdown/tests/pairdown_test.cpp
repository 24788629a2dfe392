// pairdown as its users meet it: a real process, input from a file, a pipe
// and a terminal, output compared byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "report_check.hpp"
#include "run_program.hpp"

namespace {

// Runs the built program in separate processes and checks the bytes it writes, its error report
// and its exit status. One table of whole dialogues covers runs that succeed; separate tests drive
// bad entries, failing output, failing input and a live terminal. A failing run is held to one
// error number twice, in the report and as the exit status. The tests share only constants, so
// their order does not matter.
const std::string program = PAIRDOWN_PATH;

struct dialogue {
    const char* input;
    const char* output;
};

// The prompts run together because typed line ends are not part of the output. Entries are read as
// 64 bits and cut to 32: 4294967302 is 2^32 + 6, so it counts as 6 and gives 2 with 4. Equal
// entries skip the subtraction and keep their sign, hence -5, while unequal ones with a zero or
// negative go by magnitude. An entry missing at end of input counts as 0, so a lone 5 gives 5.
const dialogue dialogues[] = {
    {"12\n18\n\n", "a = b = PGCD = 6\r\n"},
    {"18\n12\n\n", "a = b = PGCD = 6\r\n"},
    {"7\n7\n\n", "a = b = PGCD = 7\r\n"},
    {"17\n5\n\n", "a = b = PGCD = 1\r\n"},
    {"2147483647\n2147483647\n\n", "a = b = PGCD = 2147483647\r\n"},
    {"0\n0\n\n", "a = b = PGCD = 0\r\n"},
    {"-5\n-5\n\n", "a = b = PGCD = -5\r\n"},
    {"4294967302\n4\n\n", "a = b = PGCD = 2\r\n"},
    {"  \n\t\n 12 34\n18\n", "a = b = PGCD = 6\r\n"},
    {"$C\r\n%10010\r\n\r\n", "a = b = PGCD = 6\r\n"},
    {"12\r18\r\r", "a = b = PGCD = 6\r\n"},
    {"", "a = b = PGCD = 0\r\n"},
    {"\x1a", "a = b = PGCD = 0\r\n"},
    // Entries the subtraction alone would never finish.
    {"-12\n18\n\n", "a = b = PGCD = 6\r\n"},
    {"0\n7\n\n", "a = b = PGCD = 7\r\n"},
    {"7\n0\n\n", "a = b = PGCD = 7\r\n"},
    {"-2147483648\n0\n\n", "a = b = PGCD = 2147483648\r\n"},
    {"-2147483648\n-2147483648\n", "a = b = PGCD = -2147483648\r\n"},
    {"2147483648\n6\n", "a = b = PGCD = 2\r\n"},
    {"-4\n-6\n", "a = b = PGCD = 2\r\n"},
    {"5\n", "a = b = PGCD = 5\r\n"},
};

TEST(pairdown, dialogues_from_a_file_and_a_pipe) {
    for (input_kind kind : {input_kind::file, input_kind::pipe}) {
        for (const dialogue& d : dialogues) {
            SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(std::string(d.input))
                                            << (kind == input_kind::file ? " from a file" : " from a pipe"));
            run_result run = run_program(program, d.input, {.input = kind});
            EXPECT_EQ(run.out, d.output);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.exit_status, 0);
        }
    }
}

// The slowest pair for 32-bit entries: taking 1 from 2147483647 until both are equal needs
// 2147483646 subtractions.
TEST(pairdown, the_longest_loop_ends) {
    run_result run = run_program(program, "2147483647\n1\n\n");
    EXPECT_EQ(run.out, "a = b = PGCD = 1\r\n");
    EXPECT_EQ(run.exit_status, 0);
}

TEST(pairdown, a_bad_entry_stops_with_106) {
    // The output shows which entry failed, since each prompt is sent before its read.
    // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds, so it is refused
    // where 4294967302 is merely cut.
    const std::pair<const char*, const char*> cases[] = {
        {"x\n", "a = "},
        {"12\n1.5\n", "a = b = "},
        {"9223372036854775808\n", "a = "},
    };
    for (auto [input, output] : cases) {
        SCOPED_TRACE(input);
        run_result run = run_program(program, input);
        EXPECT_EQ(run.out, output);
        EXPECT_TRUE(matches_report(run.err, plain_report(106, "pairdown/pairdown.cpp")));
        EXPECT_EQ(run.exit_status, 106);
    }
}

// The check after reading b stands lower in main than the one after reading a, so its reported
// line must be greater.
TEST(pairdown, the_report_names_the_line_of_the_failed_check) {
    int first = 0, second = 0;
    run_result run = run_program(program, "x\n");
    ASSERT_TRUE(matches_report(run.err, plain_report(106, "pairdown/pairdown.cpp"), &first));
    run = run_program(program, "1\nx\n");
    ASSERT_TRUE(matches_report(run.err, plain_report(106, "pairdown/pairdown.cpp"), &second));
    EXPECT_GT(second, first);
}

TEST(pairdown, broken_output_stops_with_101) {
    for (output_kind kind : {output_kind::full_device, output_kind::closed, output_kind::broken_pipe}) {
        SCOPED_TRACE(static_cast<int>(kind));
        run_result run = run_program(program, "12\n18\n\n", {.output = kind});
        // A write to a broken pipe must come back as an error; death by SIGPIPE would show here as
        // a signal.
        EXPECT_EQ(run.signal, 0);
        EXPECT_TRUE(matches_report(run.err, plain_report(101, "pairdown/pairdown.cpp")));
        EXPECT_EQ(run.exit_status, 101);
    }
}

TEST(pairdown, broken_input) {
    run_result run;
    // Unlike an empty input, which reads as 0, these inputs fail at the first read, after the
    // prompt is out.
    if (can_meet(surrounding_need::linux_standard_input)) {
        run = run_program(program, "", {.input = input_kind::closed});
        EXPECT_EQ(run.out, "a = ");
        EXPECT_TRUE(matches_report(run.err, plain_report(6, "pairdown/pairdown.cpp")));
        EXPECT_EQ(run.exit_status, 6);

        run = run_program(program, "", {.input = input_kind::directory});
        EXPECT_EQ(run.out, "a = ");
        EXPECT_TRUE(matches_report(run.err, plain_report(5, "pairdown/pairdown.cpp")));
        EXPECT_EQ(run.exit_status, 5);
    }

    // A non-blocking input is waited for, not taken as a failure.
    run = run_program(program, "12\n18\n\n", {.input = input_kind::nonblocking_pipe});
    EXPECT_EQ(run.out, "a = b = PGCD = 6\r\n");
    EXPECT_EQ(run.exit_status, 0);
}

// The expected texts grow from the start of the session, and what is typed does not appear in
// them.
TEST(pairdown, at_a_terminal) {
    SKIP_WHERE_NOT_MET(surrounding_need::exact_terminal_bytes);
    terminal_session session(program);
    EXPECT_EQ(session.read_until("a = "), "a = ");
    EXPECT_TRUE(session.still_running_after(100));
    session.type("\n   \n");  // empty lines: no new prompt
    EXPECT_EQ(session.read_for(100), "a = ");
    session.type("12\n");
    EXPECT_EQ(session.read_until("b = "), "a = b = ");
    session.type("18\n");
    EXPECT_EQ(session.read_until("\r\n"), "a = b = PGCD = 6\r\n");
    // The closing pause: the program waits for one more line.
    EXPECT_TRUE(session.still_running_after(200));
    session.type("ok\n");
    EXPECT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(session.error_output(), "");
}

TEST(pairdown, at_a_terminal_a_bad_entry_stops_at_once) {
    SKIP_WHERE_NOT_MET(surrounding_need::exact_terminal_bytes);
    terminal_session session(program);
    session.read_until("a = ");
    session.type("x\n");
    // No further line is typed, so this also shows that a failed run skips the closing pause.
    EXPECT_EQ(session.wait_for_exit(), 106);
    EXPECT_EQ(session.read_for(50), "a = ");
    EXPECT_TRUE(matches_report(session.error_output(), plain_report(106, "pairdown/pairdown.cpp")));
}

}  // namespace
