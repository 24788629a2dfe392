// divsweep as its users meet it: a real process, input from a file, a pipe
// and a terminal, output compared byte for byte.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>

#include "report_check.hpp"
#include "run_program.hpp"

namespace {

const std::string program = DIVSWEEP_PATH;
const std::string source = "divsweep/divsweep.cpp";

std::string prime(const std::string& n) { return "saisir n = " + n + " est premier\r\n"; }

std::string not_prime(const std::string& n, const std::string& smallest, const std::string& largest) {
    return "saisir n = " + n + " n'est pas premier, ses diviseurs min et max sont \r\n" +
           "min = " + smallest + "\r\nmax = " + largest + "\r\n";
}

struct dialogue {
    std::string input;
    std::string output;
};

const dialogue dialogues[] = {
    {"7\n\n", prime("7")},
    {"12\n\n", not_prime("12", "2", "6")},
    {"25\n\n", not_prime("25", "5", "5")},
    {"-9\n\n", prime("-9")},
    // No candidate, or the single candidate 2.
    {"2\n\n", prime("2")},
    {"3\n\n", prime("3")},
    {"1\n\n", prime("1")},
    {"0\n\n", prime("0")},
    {"-1\n\n", prime("-1")},
    {"-2147483648\n\n", prime("-2147483648")},
    {"4\n\n", not_prime("4", "2", "2")},
    {"6\n\n", not_prime("6", "2", "3")},
    {"9\n\n", not_prime("9", "3", "3")},
    {"15\n\n", not_prime("15", "3", "5")},
    // The full scan of the largest entries, and of a square of a prime.
    {"2147483646\n\n", not_prime("2147483646", "2", "1073741823")},
    {"2147483647\n\n", prime("2147483647")},
    {"2147117569\n\n", not_prime("2147117569", "46337", "46337")},
    // Entries kept by their low 32 bits.
    {"4294967297\n\n", prime("1")},
    {"4294967300\n\n", not_prime("4", "2", "2")},
    {"2147483648\n\n", prime("-2147483648")},
    // The stored value is written back, not the typed text.
    {"007\n\n", prime("7")},
    {"+13\n\n", prime("13")},
    {"$C\n\n", not_prime("12", "2", "6")},
    // Blanks and empty lines before the entry, and the rest of its line.
    {"  \n\t\n   12\n\n", not_prime("12", "2", "6")},
    {"12 34\n\n", not_prime("12", "2", "6")},
    {"12\r\r", not_prime("12", "2", "6")},
    {"12\r\nmore\r\nand more\r\n", not_prime("12", "2", "6")},
    // The end of input, or the end mark, is the entry 0.
    {"", prime("0")},
    {"\x1a", prime("0")},
    {"   ", prime("0")},
};

struct input_way {
    const char* name;
    input_kind kind;
};

void PrintTo(const input_way& way, std::ostream* out) { *out << way.name; }

class divsweep_dialogues : public testing::TestWithParam<input_way> {};

TEST_P(divsweep_dialogues, byte_for_byte) {
    for (const dialogue& d : dialogues) {
        SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(d.input));
        run_result run = run_program(program, d.input, {.input = GetParam().kind});
        EXPECT_EQ(run.out, d.output);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_status, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(input, divsweep_dialogues,
                         testing::Values(input_way{"from_a_file", input_kind::file},
                                         input_way{"from_a_pipe", input_kind::pipe}),
                         [](const testing::TestParamInfo<input_way>& info) {
                             return std::string(info.param.name);
                         });

TEST(divsweep, a_bad_entry_stops_before_the_scan) {
    for (const char* input : {"x\n\n", "12abc\n\n", "7.0\n\n", "9223372036854775808\n\n"}) {
        SCOPED_TRACE(input);
        run_result run = run_program(program, input);
        EXPECT_EQ(run.out, "saisir n = ");
        EXPECT_TRUE(matches_report(run.err, plain_report(106, source)));
        EXPECT_EQ(run.exit_status, 106);
    }
}

TEST(divsweep, broken_output_stops_with_101) {
    for (output_kind kind : {output_kind::full_device, output_kind::closed, output_kind::broken_pipe}) {
        SCOPED_TRACE(static_cast<int>(kind));
        run_result run = run_program(program, "12\n\n", {.output = kind});
        EXPECT_EQ(run.signal, 0);
        EXPECT_TRUE(matches_report(run.err, plain_report(101, source)));
        EXPECT_EQ(run.exit_status, 101);
    }
}

// The last write statement of each outcome fails alone (the output is a
// file that reaches its size limit right before it): the report names the
// check that follows that statement's end, three lines below its last
// write.
TEST(divsweep, a_failed_last_write_is_reported_at_its_own_check) {
    const struct {
        const char* input;
        std::string output;     // all the outcome's output
        std::string last;       // its last write statement
        const char* last_write; // the statement's last write before end_line
    } cases[] = {
        {"7\n\n", prime("7"), "7 est premier\r\n", "write_text(standard_output, \" est premier\");"},
        {"12\n\n", not_prime("12", "2", "6"), "max = 6\r\n",
         "write_integer(standard_output, MAXDIV);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::size_t kept = c.output.size() - c.last.size();
        run_options options{.output = output_kind::file, .limit = {RLIMIT_FSIZE, kept}};
        if (!can_meet(options)) GTEST_SKIP() << left_out_because(surrounding_need::file_size_limit);
        run_result run = run_program(program, c.input, options);
        EXPECT_EQ(run.out, c.output.substr(0, kept));
        int line = 0;
        EXPECT_TRUE(matches_report(run.err, plain_report(101, source), &line));
        EXPECT_EQ(line, source_line(DIVSWEEP_SOURCE, c.last_write) + 3);
        EXPECT_EQ(run.exit_status, 101);
    }
}

TEST(divsweep, broken_input) {
    SKIP_WHERE_NOT_MET(surrounding_need::linux_standard_input);
    run_result run = run_program(program, "", {.input = input_kind::closed});
    EXPECT_EQ(run.out, "saisir n = ");
    EXPECT_TRUE(matches_report(run.err, plain_report(6, source)));
    EXPECT_EQ(run.exit_status, 6);
}

TEST(divsweep, at_a_terminal) {
    SKIP_WHERE_NOT_MET(surrounding_need::exact_terminal_bytes);
    terminal_session session(program);
    EXPECT_EQ(session.read_until("saisir n = "), "saisir n = ");
    EXPECT_TRUE(session.still_running_after(100));
    session.type("\n  \n");  // empty lines: no new prompt
    EXPECT_EQ(session.read_for(100), "saisir n = ");
    session.type("15\n");
    EXPECT_EQ(session.read_until("max = 5\r\n"), not_prime("15", "3", "5"));
    // The closing pause: the program waits for one more line.
    EXPECT_TRUE(session.still_running_after(200));
    session.type("ok\n");
    EXPECT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(session.read_for(50), not_prime("15", "3", "5"));
    EXPECT_EQ(session.error_output(), "");
}

TEST(divsweep, at_a_terminal_a_bad_entry_stops_at_once) {
    SKIP_WHERE_NOT_MET(surrounding_need::exact_terminal_bytes);
    terminal_session session(program);
    session.read_until("saisir n = ");
    session.type("x\n");
    EXPECT_EQ(session.wait_for_exit(), 106);
    EXPECT_EQ(session.read_for(50), "saisir n = ");
    EXPECT_TRUE(matches_report(session.error_output(), plain_report(106, source)));
}

}  // namespace
