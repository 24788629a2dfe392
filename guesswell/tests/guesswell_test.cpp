// guesswell as its players meet it: a real process whose secret comes from
// the clock and is unknown to the test, which plays by bisection on the
// answers, through a pipe and at a terminal, and sweeps 1 to 100 from a
// file. Output is compared byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "boot_clock.hpp"
#include "report_check.hpp"
#include "run_program.hpp"

namespace {

const std::string program = GUESSWELL_PATH;
const std::string prompt = "saisie = ";
const std::string greater = " est plus grand que le mystere\r\n";
const std::string smaller = " est plus petit que le mystere\r\n";

std::string congratulation(std::int64_t count) {
    return "Bravo ! Nombre d'essais = " + std::to_string(count) + "\r\n";
}

report_expectation report(unsigned code) { return plain_report(code, "guesswell/guesswell.cpp"); }

// ---------------------------------------------------------------------------
// Dialogues whose course does not depend on the secret: guesses outside 1 to
// 100, then the end of the input or a bad entry.

struct dialogue {
    const char* input;
    std::string output;
    int status;
};

const dialogue dialogues[] = {
    {"", prompt, 100},
    {"\x1a", prompt, 100},
    {" \n\t\n\r\n", prompt, 100},
    {"0\n", prompt + "0" + smaller + prompt, 100},
    {"0\n0\n", prompt + "0" + smaller + prompt + "0" + smaller + prompt, 100},
    {"-7\n3000000000\n101\n4294967397\n",
     prompt + "-7" + smaller + prompt + "-1294967296" + smaller + prompt + "101" + greater + prompt +
         "101" + greater + prompt,
     100},
    // The end mark stops the input: what follows it is never read.
    {"0\n\x1a" "50\n", prompt + "0" + smaller + prompt, 100},
    {"101 \x1a\n", prompt + "101" + greater + prompt, 100},
    {"x\n", prompt, 106},
    {"0\n12abc\n", prompt + "0" + smaller + prompt, 106},
    {"1.5\n", prompt, 106},
    {"9223372036854775808\n", prompt, 106},
};

TEST(guesswell, dialogues_from_a_file_and_a_pipe) {
    for (input_kind kind : {input_kind::file, input_kind::pipe}) {
        for (const dialogue& d : dialogues) {
            SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(std::string(d.input))
                                            << (kind == input_kind::file ? " from a file" : " from a pipe"));
            run_result run = run_program(program, d.input, {.input = kind});
            EXPECT_EQ(run.out, d.output);
            EXPECT_TRUE(matches_report(run.err, report(d.status)));
            EXPECT_EQ(run.exit_status, d.status);
        }
    }
}

TEST(guesswell, the_report_names_the_line_of_the_failed_check) {
    int bad_entry = 0, ended = 0, bad_second_entry = 0;
    ASSERT_TRUE(matches_report(run_program(program, "x\n").err, report(106), &bad_entry));
    ASSERT_TRUE(matches_report(run_program(program, "").err, report(100), &ended));
    ASSERT_TRUE(matches_report(run_program(program, "0\nx\n").err, report(106), &bad_second_entry));
    // The end of input is refused after the entry itself has been checked.
    EXPECT_GT(ended, bad_entry);
    EXPECT_EQ(bad_second_entry, bad_entry);
}

TEST(guesswell, broken_output_stops_with_101) {
    for (output_kind kind : {output_kind::full_device, output_kind::closed, output_kind::broken_pipe}) {
        SCOPED_TRACE(static_cast<int>(kind));
        run_result run = run_program(program, "50\n", {.output = kind});
        EXPECT_EQ(run.signal, 0);
        EXPECT_TRUE(matches_report(run.err, report(101)));
        EXPECT_EQ(run.exit_status, 101);
    }
}

TEST(guesswell, broken_input) {
    run_result run;
    if (can_meet(surrounding_need::linux_standard_input)) {
        run = run_program(program, "", {.input = input_kind::closed});
        EXPECT_EQ(run.out, prompt);
        EXPECT_TRUE(matches_report(run.err, report(6)));
        EXPECT_EQ(run.exit_status, 6);

        run = run_program(program, "", {.input = input_kind::directory});
        EXPECT_EQ(run.out, prompt);
        EXPECT_TRUE(matches_report(run.err, report(5)));
        EXPECT_EQ(run.exit_status, 5);
    }

    // A non-blocking input is waited for, not taken as a failure.
    run = run_program(program, "0\n", {.input = input_kind::nonblocking_pipe});
    EXPECT_EQ(run.out, prompt + "0" + smaller + prompt);
    EXPECT_EQ(run.exit_status, 100);
}

// ---------------------------------------------------------------------------
// Sweeps: the guesses 1, 2, 3 ... one per line until the secret, which the
// count then reveals; every answer before it says smaller.

struct sweep {
    const char* name;
    std::string (*line)(std::int64_t guess);
    std::string opening;         // typed before the sweep
    std::string opening_output;  // its answers, prompts included
    int opening_turns;
};

const sweep sweeps[] = {
    {"one guess a line", [](std::int64_t k) { return std::to_string(k) + "\n"; }, "", "", 0},
    // 4294967338 counts as 42.
    {"plus 2^32", [](std::int64_t k) { return std::to_string(k + 4294967296) + "\n"; }, "", "", 0},
    {"blanks, zeros, a second number and CR LF",
     [](std::int64_t k) { return "\t\r\n  00" + std::to_string(k) + " 34\r\n"; }, "0\n0\n-7\n",
     prompt + "0" + smaller + prompt + "0" + smaller + prompt + "-7" + smaller, 3},
};

std::string sweep_input(const sweep& s) {
    std::string input = s.opening;
    for (int k = 1; k <= 100; ++k) input += s.line(k);
    return input;
}

// The secret that the count of a sweep's congratulation reveals, 0 if none.
int swept_secret(const std::string& out, const sweep& s) {
    const std::string head = "Bravo ! Nombre d'essais = ";
    std::size_t at = out.rfind(head);
    if (at == std::string::npos) return 0;
    int secret = std::atoi(out.c_str() + at + head.size()) - s.opening_turns;
    return secret >= 1 && secret <= 100 ? secret : 0;
}

std::string sweep_output(const sweep& s, int secret) {
    std::string out = s.opening_output;
    for (int k = 1; k < secret; ++k) out += prompt + std::to_string(k) + smaller;
    return out + prompt + congratulation(secret + s.opening_turns);
}

TEST(guesswell, a_sweep_from_1_to_100_wins) {
    for (input_kind kind : {input_kind::file, input_kind::pipe}) {
        for (const sweep& s : sweeps) {
            SCOPED_TRACE(testing::Message() << s.name << (kind == input_kind::file ? " from a file" : " from a pipe"));
            run_result run = run_program(program, sweep_input(s), {.input = kind});
            int secret = swept_secret(run.out, s);
            ASSERT_NE(secret, 0) << run.out;
            // The line after the winning one is the closing pause.
            EXPECT_EQ(run.out, sweep_output(s, secret));
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.exit_status, 0);
        }
    }
}

TEST(guesswell, the_secret_comes_from_the_boot_clock_at_start) {
    SKIP_WHERE_NOT_MET(surrounding_need::boot_clock);
    // The first word of the generator seeded with the reading, scaled to 1 .. 100.
    auto secret_of = [](std::uint32_t reading) {
        std::mt19937 reference(reading);
        return static_cast<int>((static_cast<std::uint64_t>(reference()) * 100) >> 32) + 1;
    };
    std::set<int> candidates;
    int secret = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::uint32_t before = boot_milliseconds();
        pipe_session session(program);
        ASSERT_EQ(session.read_until(prompt), prompt);
        std::uint32_t after = boot_milliseconds();
        session.type(sweep_input(sweeps[0]));
        session.end_input();
        ASSERT_EQ(session.wait_for_exit(), 0);
        secret = swept_secret(session.read_for(0), sweeps[0]);
        candidates.clear();
        for (std::uint32_t t = before; t != after + 1; ++t) candidates.insert(secret_of(t));
        // A slow start would let nearly any secret pass: try again.
        if (candidates.size() <= 10) break;
    }
    EXPECT_TRUE(candidates.contains(secret)) << "secret " << secret;
}

// ---------------------------------------------------------------------------
// Games played as a person plays them: read each prompt before typing,
// bisect on the answers, through a pipe and at a terminal.

// What the player types for a guess; `before` is typed first and must be
// passed over without a new prompt.
struct habit {
    const char* name;
    std::string (*line)(int guess);
    const char* before;
};

const habit habits[] = {
    {"plain", [](int g) { return std::to_string(g) + "\n"; }, ""},
    {"empty and blank lines first", [](int g) { return std::to_string(g) + "\n"; }, "\n   \n\t\n"},
    {"leading zeros", [](int g) { return "00" + std::to_string(g) + "\n"; }, ""},  // 007 is 7
    {"two numbers on a line", [](int g) { return std::to_string(g) + " 34\n"; }, ""},
    {"CR LF", [](int g) { return " " + std::to_string(g) + "\r\n"; }, ""},
};

// A guess of known answer typed before the bisection begins.
struct known_guess {
    std::string typed;
    std::string answer;
};

void end_input(terminal_session& session) { session.type("\x04"); }  // Ctrl+D
void end_input(pipe_session& session) { session.end_input(); }

// Everything after `from` once it ends with a complete answer and the next
// prompt, or with the congratulation line.
template <class Session>
std::string read_reply(Session& session, std::size_t from) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::string reply = session.read_for(10).substr(from);
        bool complete = reply.starts_with("Bravo") ? reply.ends_with("\r\n") : reply.ends_with("\r\n" + prompt);
        if (complete || std::chrono::steady_clock::now() > deadline) return reply;
    }
}

template <class Session>
void play_by_bisection(const habit& h, const std::vector<known_guess>& opening) {
    Session session(program);
    std::string transcript = prompt;
    ASSERT_EQ(session.read_until(prompt), transcript);
    int turns = 0;
    for (const known_guess& g : opening) {
        session.type(g.typed);
        turns += 1;
        transcript += g.answer + prompt;
        ASSERT_EQ(session.read_until(transcript), transcript);
    }
    int low = 1, high = 100;
    for (int guesses = 1;; ++guesses) {
        ASSERT_LE(guesses, 7) << "bisection on 1 .. 100 needs at most 7 guesses";
        ASSERT_LE(low, high) << "the answers contradict one another";
        int guess = (low + high) / 2;
        if (*h.before != '\0') {
            session.type(h.before);
            ASSERT_EQ(session.read_for(100), transcript) << "passed over, with no new prompt";
        }
        session.type(h.line(guess));
        turns += 1;
        std::string reply = read_reply(session, transcript.size());
        transcript += reply;
        if (reply == congratulation(turns)) break;
        if (reply == std::to_string(guess) + greater + prompt) {
            high = guess - 1;
        } else {
            ASSERT_EQ(reply, std::to_string(guess) + smaller + prompt) << "guess " << guess;
            low = guess + 1;
        }
    }
    // The closing pause waits for one more line.
    EXPECT_TRUE(session.still_running_after(200));
    session.type("merci\n");
    EXPECT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(session.read_for(0), transcript);
    EXPECT_EQ(session.error_output(), "");
}

template <class Session>
class guesswell_played : public testing::Test {
protected:
    void SetUp() override {
        if constexpr (std::is_same_v<Session, terminal_session>) {
            SKIP_WHERE_NOT_MET(surrounding_need::exact_terminal_bytes);
        }
    }
};

struct session_names {
    template <class Session>
    static std::string GetName(int) {
        return std::is_same_v<Session, terminal_session> ? "at_a_terminal" : "through_a_pipe";
    }
};

using session_kinds = testing::Types<terminal_session, pipe_session>;
TYPED_TEST_SUITE(guesswell_played, session_kinds, session_names);

TYPED_TEST(guesswell_played, wins_by_bisection) {
    for (const habit& h : habits) {
        SCOPED_TRACE(h.name);
        play_by_bisection<TypeParam>(h, {});
    }
}

TYPED_TEST(guesswell_played, answers_repeat_the_stored_value_and_every_guess_counts) {
    play_by_bisection<TypeParam>(habits[0], {
                                                {"3000000000\n", "-1294967296" + smaller},
                                                {"-7\n", "-7" + smaller},
                                                {"101\n", "101" + greater},
                                                {"0\n", "0" + smaller},
                                                {"0\n", "0" + smaller},
                                            });
}

// After one answered guess, a bad entry or the end of input stops the game
// at once: no answer, no congratulation, no closing pause.
TYPED_TEST(guesswell_played, a_bad_entry_or_the_end_of_input_stops_at_once) {
    struct stop_case {
        const char* first_guess;
        std::string answer;
        bool bad_entry;  // otherwise the input ends
        unsigned code;
    };
    const stop_case cases[] = {{"0\n", "0" + smaller, true, 106}, {"101\n", "101" + greater, false, 100}};
    for (const stop_case& c : cases) {
        SCOPED_TRACE(c.code);
        TypeParam session(program);
        session.read_until(prompt);
        session.type(c.first_guess);
        std::string transcript = prompt + c.answer + prompt;
        ASSERT_EQ(session.read_until(transcript), transcript);
        EXPECT_TRUE(session.still_running_after(100));
        if (c.bad_entry)
            session.type("x\n");
        else
            end_input(session);
        EXPECT_EQ(session.wait_for_exit(), static_cast<int>(c.code));
        EXPECT_EQ(session.read_for(50), transcript);
        EXPECT_TRUE(matches_report(session.error_output(), report(c.code)));
    }
}

}  // namespace
