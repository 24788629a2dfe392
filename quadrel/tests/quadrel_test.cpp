// quadrel as its users meet it: a real process, input from a file, a pipe
// and a terminal, output compared byte for byte, and every floating-point
// fault reported at the operation that makes it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "report_check.hpp"
#include "run_program.hpp"
#include "test_locales.hpp"

namespace {

const std::string program = QUADREL_PATH;
const std::string program_file = "quadrel/quadrel.cpp";
const std::string prompts = "a = b = c = ";
const std::string invalid_operation = "EInvalidOp: Invalid floating point operation";
const std::string overflow = "EOverflow: Floating point overflow";

// The number of the one line of the program's source (or of another of its
// files) that holds `text`.
int source_line(const std::string& text, const char* file = QUADREL_SOURCE) {
    return ::source_line(std::string(file), text);
}

struct frame {
    std::string routine;
    int line;
    std::string file;
};

// The frame lines of a report that name a routine, a line and a file.
std::vector<frame> frames_of(const std::string& err) {
    std::vector<frame> frames;
    std::regex frame_line("  \\$[0-9A-F]{16}  (.+),  line ([0-9]+) of (.+)\r");
    std::smatch parts;
    std::string::const_iterator from = err.begin();
    while (std::regex_search(from, err.end(), parts, frame_line)) {
        frames.push_back({parts[1], std::stoi(parts[2]), parts[3]});
        from = parts[0].second;
    }
    return frames;
}

// The line of the program named by the innermost frame in its source: the
// faulting operation itself, or the call of the routine that faulted.
int program_line(const std::string& err) {
    for (const frame& f : frames_of(err))
        if (f.routine == "main" && f.file == program_file) return f.line;
    return -1;
}

// Every run sees the numeric locale C unless a test says otherwise, so that
// the locale of the machine running the tests changes nothing.
class quadrel : public ::testing::Test {
protected:
    scoped_environment numeric_locale{"LC_ALL", "C"};
};

// ---------------------------------------------------------------------------
// Runs to their end.

struct dialogue {
    const char* input;
    const char* output;  // after the three prompts
};

const dialogue dialogues[] = {
    {"1\n-3\n2\n\n", "Deux racines :\r\nx1 = 1.0000\r\nx2 = 2.0000\r\n"},
    {"-1\n0\n4\n\n", "Deux racines :\r\nx1 = 2.0000\r\nx2 = -2.0000\r\n"},
    {"1\n0\n-2\n\n", "Deux racines :\r\nx1 = -1.4142\r\nx2 = 1.4142\r\n"},
    {"1\n2\n1\n\n", "Racine double, x = -1.0000\r\n"},
    // The rounded products are equal, so the discriminant is exactly zero.
    {"0.1\n0.2\n0.1\n\n", "Racine double, x = -1.0000\r\n"},
    {"1\n0\n1\n\n", "Pas de racines reelles\r\n"},
    {"0\n2\n-3\n\n", "racine = 1.5000\r\n"},
    {"0\n3\n1\n\n", "racine = -0.3333\r\n"},
    {"0\n0\n5\n\n", "pas de racine\r\n"},
    // Negative zeros are written without a sign.
    {"1\n0\n0\n\n", "Racine double, x = 0.0000\r\n"},
    {"0\n5\n0\n\n", "racine = 0.0000\r\n"},
    // The typed c, sign flipped, is the root: the two-stage rounding and
    // the general form.
    {"0\n1\n-1.00105\n\n", "racine = 1.0011\r\n"},
    {"0\n1\n-0.03125\n\n", "racine = 0.0313\r\n"},
    {"0\n1\n0.00004\n\n", "racine = -0.0000\r\n"},
    {"0\n1\n-1e20\n\n", "racine = 1E20\r\n"},
    // Infinities.
    {"1\n0\n-inf\n\n", "Deux racines :\r\nx1 = -Inf\r\nx2 = +Inf\r\n"},
    {"0\n2\ninf\n\n", "racine = -Inf\r\n"},
    // An entry beyond the largest double is infinity, and its conversion
    // leaves no fault behind for a later step to find.
    {"0\n1\n2e308\n\n", "racine = -Inf\r\n"},
    {"0\ninf\n1\n\n", "racine = 0.0000\r\n"},
    // With a and b zero, c is never looked at.
    {"0\n0\nnan\n\n", "pas de racine\r\n"},
    {"0\n0\ninf\n\n", "pas de racine\r\n"},
    {"0\n0\n-inf\n\n", "pas de racine\r\n"},
    {"0\n0\n0\n\n", "pas de racine\r\n"},
    // A negative zero is zero.
    {"-0\n2\n-3\n\n", "racine = 1.5000\r\n"},
    {"0\n-0\n5\n\n", "pas de racine\r\n"},
    // A subnormal is not zero.
    {"5e-324\n0\n0\n\n", "Racine double, x = 0.0000\r\n"},
    {"0\n5e-324\n0\n\n", "racine = 0.0000\r\n"},
    // The largest b whose square is finite.
    {"1\n1.3407807929942596e154\n0\n\n",
     "Deux racines :\r\nx1 = -1.34078079299426E154\r\nx2 = 0.0000\r\n"},
    // Entries that end after a line end are 0: here c.
    {"1\n2\n\n", "Deux racines :\r\nx1 = -2.0000\r\nx2 = 0.0000\r\n"},
    {"1\n2\n   ", "Deux racines :\r\nx1 = -2.0000\r\nx2 = 0.0000\r\n"},
    // The rest of an entry's line is discarded; the closing pause may meet
    // the end of input.
    {"1 9\n-3 x\n2\n", "Deux racines :\r\nx1 = 1.0000\r\nx2 = 2.0000\r\n"},
    {"  \n\t0\n\n 2\n-3\r\nok\r\n", "racine = 1.5000\r\n"},
};

TEST_F(quadrel, dialogues_from_a_file_and_a_pipe) {
    for (input_kind kind : {input_kind::file, input_kind::pipe}) {
        for (const dialogue& d : dialogues) {
            SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(std::string(d.input))
                                            << (kind == input_kind::file ? " from a file" : " from a pipe"));
            run_result run = run_program(program, d.input, {.input = kind});
            EXPECT_EQ(run.out, prompts + d.output);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.exit_status, 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Floating-point faults: the report, and what standard output holds.

struct fault {
    const char* input;
    const char* after_prompts;  // what standard output holds after the prompts
    const std::string& description;
    const char* routine;  // of the faulting operation
    const char* file;
    const char* marker;  // text of the program's line that makes the fault
    const char* why;
};

const char* const first_degree_label = "racine = ";

const fault faults[] = {
    {"nan\n1\n1\n", "", invalid_operation, "is_zero", "console/compare.cpp", "is_zero(A)",
     "test of A"},
    {"0\nnan\n1\n", "", invalid_operation, "is_zero", "console/compare.cpp", "is_zero(B)",
     "test of B"},
    {"0\ninf\ninf\n", first_degree_label, invalid_operation, "main", "quadrel/quadrel.cpp",
     "-C / B", "(-C) / B, both infinite"},
    {"0\n1e-300\n-1e300\n", first_degree_label, overflow, "main", "quadrel/quadrel.cpp", "-C / B",
     "(-C) / B beyond the largest double"},
    {"0\n1\nnan\n", first_degree_label, invalid_operation, "format_four_decimals",
     "quadrel/four_decimals.cpp", "-C / B", "text of a NaN root"},
    {"4.5e307\n1\n1\n", "", overflow, "main", "quadrel/quadrel.cpp", "4 * A", "4 * A"},
    {"inf\n1\n0\n", "", invalid_operation, "main", "quadrel/quadrel.cpp", "four_a * C",
     "(4 * A) * C, infinity times zero"},
    {"1\n1\n1e308\n", "", overflow, "main", "quadrel/quadrel.cpp", "four_a * C",
     "(4 * A) * C beyond the largest double"},
    {"1\n1e200\n1\n", "", overflow, "main", "quadrel/quadrel.cpp", "B * B", "B * B"},
    {"1\n1.3407807929942597e154\n0\n", "", overflow, "main", "quadrel/quadrel.cpp", "B * B",
     "B * B, the smallest b that overflows"},
    {"1\ninf\ninf\n", "", invalid_operation, "main", "quadrel/quadrel.cpp",
     "b_squared - four_a_c", "the difference, infinity minus infinity"},
    {"-0.25\n1.3e154\n1e308\n", "", overflow, "main", "quadrel/quadrel.cpp",
     "b_squared - four_a_c", "the difference beyond the largest double"},
    {"1\nnan\n1\n", "", invalid_operation, "is_negative", "console/compare.cpp",
     "is_negative(DELTA)", "test of a NaN DELTA"},
    {"1\n-inf\n0\n", "", invalid_operation, "main", "quadrel/quadrel.cpp",
     "(-B - std::sqrt(DELTA))", "numerator of X1, infinity minus infinity"},
    {"1\ninf\n0\n", "", invalid_operation, "main", "quadrel/quadrel.cpp",
     "(std::sqrt(DELTA) + -B)", "numerator of X2, infinity minus infinity"},
    {"inf\n1\n-1\n", "", invalid_operation, "main", "quadrel/quadrel.cpp",
     "(-B - std::sqrt(DELTA))", "quotient of X1, infinity over infinity"},
    {"1e-300\n1e100\n0\n", "", overflow, "main", "quadrel/quadrel.cpp",
     "(-B - std::sqrt(DELTA))", "quotient of X1 beyond the largest double"},
    {"1e-300\n-1e100\n0\n", "", overflow, "main", "quadrel/quadrel.cpp",
     "(std::sqrt(DELTA) + -B)", "quotient of X2 beyond the largest double"},
    // a = 2^-1051, b = 2^-20, c = 2^1009: DELTA is exactly zero and the
    // double root is -2^1030.
    {"4.1445230292290475e-317\n9.5367431640625e-07\n5.4861240687936887e+303\n", "", overflow,
     "main", "quadrel/quadrel.cpp", "-B / (2 * A)", "quotient of the double root"},
    // Two faults in one run: the first in the order of evaluation is reported.
    {"4.5e307\n1e200\n1\n", "", overflow, "main", "quadrel/quadrel.cpp", "4 * A",
     "4 * A before B * B"},
    {"inf\n1e200\n0\n", "", invalid_operation, "main", "quadrel/quadrel.cpp", "four_a * C",
     "(4 * A) * C before B * B"},
    {"1\n1e200\n1e308\n", "", overflow, "main", "quadrel/quadrel.cpp", "four_a * C",
     "(4 * A) * C overflows before B * B"},
    {"nan\nnan\nnan\n", "", invalid_operation, "is_zero", "console/compare.cpp", "is_zero(A)",
     "the test of A comes first"},
};

TEST_F(quadrel, each_fault_is_reported_at_its_operation) {
    for (const fault& f : faults) {
        SCOPED_TRACE(testing::Message() << f.why << ", input "
                                        << testing::PrintToString(std::string(f.input)));
        run_result run = run_program(program, f.input);
        // No outcome line, no closing pause: only the first-degree label
        // that was buffered when the fault came.
        EXPECT_EQ(run.out, prompts + f.after_prompts);
        EXPECT_TRUE(matches_report(run.err, exception_report(f.description, f.file, f.routine)));
        EXPECT_EQ(program_line(run.err), source_line(f.marker)) << run.err;
        EXPECT_EQ(run.exit_status, 217);
    }
}

// A NaN root stops its text at the comparison that finds it, on the
// comparison's own line, whether the processor traps there or the flags
// are tested after it.
TEST_F(quadrel, a_nan_root_is_named_at_its_comparison) {
    run_result run = run_program(program, "0\n1\nnan\n");
    int line = 0;
    EXPECT_TRUE(matches_report(run.err,
                               exception_report(invalid_operation, "quadrel/four_decimals.cpp",
                                                "format_four_decimals"),
                               &line));
    EXPECT_EQ(line, source_line("check_fp(v < 0.0)", FOUR_DECIMALS_SOURCE)) << run.err;
    EXPECT_EQ(run.exit_status, 217);
}

// The buffered first-degree label reaches standard output only after the
// report: seen with both streams on one pipe.
TEST_F(quadrel, the_buffered_label_follows_the_report) {
    std::string script =
        (std::filesystem::temp_directory_path() / "quadrel-both-streams-XXXXXX").string();
    int fd = mkstemp(script.data());
    ASSERT_GE(fd, 0);
    std::string text = "#!/bin/sh\nexec " + shell_command(program) + " 2>&1\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    fchmod(fd, 0700);
    close(fd);
    const fault* first_degree[] = {&faults[2], &faults[4]};  // the quotient, the text
    for (const fault* f : first_degree) {
        SCOPED_TRACE(f->why);
        run_result run = run_program(script, f->input);
        ASSERT_TRUE(run.out.starts_with(prompts)) << run.out;
        ASSERT_TRUE(run.out.ends_with(std::string("\r\n\r\n") + first_degree_label)) << run.out;
        std::string report = run.out.substr(
            prompts.size(), run.out.size() - prompts.size() - std::string(first_degree_label).size());
        EXPECT_TRUE(matches_report(report, exception_report(f->description, f->file, f->routine)));
        EXPECT_EQ(run.exit_status, 217);
    }
    std::remove(script.c_str());
}

// ---------------------------------------------------------------------------
// Bad entries, entries missing, failed writes.

struct entry_error {
    const char* input;
    const char* output;
    const char* entry;  // the statement that reads the entry in error
};

const entry_error entry_errors[] = {
    {"x\n", "a = ", "A = read_real();"},
    {"1\n2,5\n", "a = b = ", "B = read_real();"},
    {"1\n2\n1e\n", "a = b = c = ", "C = read_real();"},
    {"1\n-\n", "a = b = ", "B = read_real();"},
    // Input that ends where an entry should begin, with nothing left.
    {"", "a = ", "A = read_real();"},
    {"1\n", "a = b = ", "B = read_real();"},
    {"1\n2\n", "a = b = c = ", "C = read_real();"},
    {"1\n2", "a = b = c = ", "C = read_real();"},
    // b is 0 after its line end; c then finds input already ended.
    {"1\n\n", "a = b = c = ", "C = read_real();"},
    {"1\n\x1a", "a = b = ", "B = read_real();"},
};

TEST_F(quadrel, a_bad_or_missing_entry_stops_after_its_prompt) {
    for (input_kind kind : {input_kind::file, input_kind::pipe}) {
        for (const entry_error& e : entry_errors) {
            SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(std::string(e.input))
                                            << (kind == input_kind::file ? " from a file" : " from a pipe"));
            run_result run = run_program(program, e.input, {.input = kind});
            EXPECT_EQ(run.out, e.output);
            int line = 0;
            EXPECT_TRUE(matches_report(
                run.err, exception_report("EInOutError: Invalid input", program_file), &line));
            // The check that follows the entry.
            EXPECT_EQ(line, source_line(e.entry) + 1);
            EXPECT_EQ(run.exit_status, 217);
        }
    }
}

TEST_F(quadrel, a_failed_write_stops_with_disk_full) {
    for (output_kind kind : {output_kind::full_device, output_kind::closed, output_kind::broken_pipe}) {
        SCOPED_TRACE(static_cast<int>(kind));
        run_result run = run_program(program, "1\n-3\n2\n\n", {.output = kind});
        EXPECT_EQ(run.signal, 0);
        int line = 0;
        EXPECT_TRUE(matches_report(run.err, exception_report("EInOutError: Disk Full", program_file),
                                   &line));
        // The first prompt is the first write.
        EXPECT_GT(line, source_line("\"a = \""));
        EXPECT_LT(line, source_line("A = read_real();"));
        EXPECT_EQ(run.exit_status, 217);
    }
}

// ---------------------------------------------------------------------------
// The user's decimal separator.

test_locales& locales() {
    static test_locales folder;
    return folder;
}

class quadrel_in_a_locale : public quadrel {
protected:
    void enter(const char* name) {
        path_.emplace("LOCPATH", locales().path());
        all_.emplace("LC_ALL", name);
    }

private:
    std::optional<scoped_environment> path_;
    std::optional<scoped_environment> all_;
};

TEST_F(quadrel_in_a_locale, a_comma_locale_writes_a_comma_and_reads_a_point) {
    static made_locale french = locales().make("fr_FR.UTF-8", "fr_FR", "UTF-8");
    if (french.tools_absent) GTEST_SKIP() << "cannot make a test locale: " << french.message;
    ASSERT_TRUE(french.made) << french.message;
    enter("fr_FR.UTF-8");

    run_result run = run_program(program, "1\n-3\n2\n\n");
    EXPECT_EQ(run.out, prompts + "Deux racines :\r\nx1 = 1,0000\r\nx2 = 2,0000\r\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);

    run = run_program(program, "0.5\n-1.5\n1\n\n");
    EXPECT_EQ(run.out, prompts + "Deux racines :\r\nx1 = 1,0000\r\nx2 = 2,0000\r\n");
    EXPECT_EQ(run.exit_status, 0);

    run = run_program(program, "0\n1\n-1.5e20\n\n");
    EXPECT_EQ(run.out, prompts + "racine = 1,5E20\r\n");
    EXPECT_EQ(run.exit_status, 0);

    // The comma is never a separator on input.
    run = run_program(program, "0,5\n");
    EXPECT_EQ(run.out, "a = ");
    EXPECT_TRUE(matches_report(run.err, exception_report("EInOutError: Invalid input", program_file)));
    EXPECT_EQ(run.exit_status, 217);
}

// The locale of the numbers is the first of LC_ALL, LC_NUMERIC and LANG
// that is set and not empty; "C" and "POSIX" there write a point, as does
// an environment that names none.
TEST(quadrel_numeric_locale, is_the_first_of_lc_all_lc_numeric_and_lang) {
    SKIP_WHERE_NOT_MET(surrounding_need::locale_variables);
    static made_locale french = locales().make("fr_FR.UTF-8", "fr_FR", "UTF-8");
    if (french.tools_absent) GTEST_SKIP() << "cannot make a test locale: " << french.message;
    ASSERT_TRUE(french.made) << french.message;
    const std::string fr = "fr_FR.UTF-8";
    const struct {
        std::string all, numeric, lang;
        char separator;
    } cases[] = {
        {"", "", "", '.'},
        {"", "", fr, ','},
        {"", "", "C", '.'},
        {"", fr, "C", ','},
        {"", "C", fr, '.'},
        {"", "POSIX", fr, '.'},
        {fr, "C", "POSIX", ','},
        {"C", fr, fr, '.'},
        {"POSIX", fr, fr, '.'},
    };
    scoped_environment path("LOCPATH", locales().path());
    for (const auto& c : cases) {
        SCOPED_TRACE("LC_ALL=" + c.all + " LC_NUMERIC=" + c.numeric + " LANG=" + c.lang);
        scoped_environment all("LC_ALL", c.all), numeric("LC_NUMERIC", c.numeric),
            lang("LANG", c.lang);
        run_result run = run_program(program, "1\n-3\n2\n\n");
        std::string one = std::string("1") + c.separator + "0000";
        std::string two = std::string("2") + c.separator + "0000";
        EXPECT_EQ(run.out, prompts + "Deux racines :\r\nx1 = " + one + "\r\nx2 = " + two + "\r\n");
        EXPECT_EQ(run.exit_status, 0);
    }
}

TEST_F(quadrel_in_a_locale, a_locale_that_does_not_exist_gives_a_point) {
    SKIP_WHERE_NOT_MET(surrounding_need::quiet_unknown_locale);
    enter("xx_NOWHERE.UTF-8");
    run_result run = run_program(program, "1\n-3\n2\n\n");
    EXPECT_EQ(run.out, prompts + "Deux racines :\r\nx1 = 1.0000\r\nx2 = 2.0000\r\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
}

// ---------------------------------------------------------------------------
// At a terminal.

TEST_F(quadrel, at_a_terminal) {
    SKIP_WHERE_NOT_MET(surrounding_need::exact_terminal_bytes);
    terminal_session session(program);
    EXPECT_EQ(session.read_until("a = "), "a = ");
    EXPECT_TRUE(session.still_running_after(100));
    session.type("1\n");
    EXPECT_EQ(session.read_until("b = "), "a = b = ");
    EXPECT_TRUE(session.still_running_after(100));
    session.type("-3\n");
    EXPECT_EQ(session.read_until("c = "), "a = b = c = ");
    EXPECT_TRUE(session.still_running_after(100));
    session.type("2\n");
    EXPECT_EQ(session.read_until("x2 = 2.0000\r\n"),
              prompts + "Deux racines :\r\nx1 = 1.0000\r\nx2 = 2.0000\r\n");
    // The closing pause: the program waits for one more line.
    EXPECT_TRUE(session.still_running_after(200));
    session.type("\n");
    EXPECT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(session.read_for(50), prompts + "Deux racines :\r\nx1 = 1.0000\r\nx2 = 2.0000\r\n");
    EXPECT_EQ(session.error_output(), "");
}

TEST_F(quadrel, at_a_terminal_a_fault_stops_at_once) {
    SKIP_WHERE_NOT_MET(surrounding_need::exact_terminal_bytes);
    terminal_session session(program);
    session.read_until("a = ");
    session.type("1\n");
    session.read_until("b = ");
    session.type("1e200\n");
    session.read_until("c = ");
    session.type("1\n");
    EXPECT_EQ(session.wait_for_exit(), 217);
    EXPECT_EQ(session.read_for(50), prompts);
    EXPECT_TRUE(matches_report(session.error_output(), exception_report(overflow, program_file)));
}

}  // namespace
