// The four Windows programs at a console, under Wine, which makes a
// pseudo-terminal a Windows console. What the program writes does not reach
// the terminal as it is: Wine's console host keeps a screen of its own and
// draws it on the terminal with escape sequences (the cursor hidden and
// shown around each change, a trailing blank drawn as an erase of the rest
// of the line and a move right), and it echoes the typed lines itself
// ("12" then CR, CR LF). So these tests read the terminal as a person sees
// it: a small screen that follows the cursor moves and erases, compared line
// by line, and the exit status.
//
// Run from the native side build of the Windows suite, with WINDOWS_BUILD
// naming the Windows build folder (its .exe run under wine64).
#include <gtest/gtest.h>

#include <langinfo.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "report_check.hpp"
#include "run_program.hpp"

namespace {

const std::string quadrel = QUADREL_PATH;
const std::string guesswell = GUESSWELL_PATH;
const std::string divsweep = DIVSWEEP_PATH;
const std::string pairdown = PAIRDOWN_PATH;

// Wine's console host writes the screen to the terminal in the character
// set of the Unix locale's LC_CTYPE, whatever the console's code page
// (measured under Wine 8: UTF-8 under C.UTF-8, ISO-8859-1 under
// en_US.ISO-8859-1, and ASCII in the C locale, where a character outside
// it comes as a look-alike: "·" as "."). So Wine runs here with a UTF-8
// LC_CTYPE, which leaves the prefix's locale and ANSI code page as they
// are, and the screen decodes UTF-8. The other categories stay as the
// tests inherit them (LC_ALL, which would hide LC_CTYPE, goes to LANG).
void read_the_terminal_as_wine_writes_it() {
    static bool done = false;
    if (done) return;
    done = true;
    setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
        if (const char* all = std::getenv("LC_ALL"); all != nullptr && *all != '\0') {
            setenv("LANG", all, 1);
            unsetenv("LC_ALL");
        }
        setenv("LC_CTYPE", "C.UTF-8", 1);
    }
    setlocale(LC_CTYPE, "C.UTF-8");
}

void append_utf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A terminal's screen, fed with what is written to it: characters at the
// cursor, CR, LF, backspace, tab, and the escape sequences that move the
// cursor (CSI A B C D G H f) and erase (CSI J K X). Modes and colours
// (CSI h l m) and titles (OSC) change nothing on it; any other sequence is
// kept as not understood, so that a test can say so.
class screen {
public:
    void feed(std::string_view bytes) {
        pending_ += bytes;
        size_t at = 0;
        while (at < pending_.size()) {
            size_t used = step(std::string_view(pending_).substr(at));
            if (used == 0) break;  // an incomplete sequence: wait for the rest
            at += used;
        }
        pending_.erase(0, at);
    }

    // The screen as lines joined by LF: each line without its trailing
    // blanks, but the cursor's line up to the cursor at least (so a prompt's
    // last blank shows); the lines below the cursor only up to the last
    // that is not empty.
    std::string text() const {
        std::vector<std::string> shown;
        for (size_t r = 0; r < lines_.size(); ++r) {
            std::u32string line = lines_[r];
            size_t end = line.find_last_not_of(U' ');
            end = end == std::u32string::npos ? 0 : end + 1;
            if (r == row_ && column_ > end) end = column_;
            line.resize(end, U' ');
            std::string encoded;
            for (char32_t c : line) append_utf8(encoded, c);
            shown.push_back(encoded);
        }
        while (shown.size() > row_ + 1 && shown.back().empty()) shown.pop_back();
        std::string joined;
        for (size_t r = 0; r < shown.size(); ++r) joined += (r == 0 ? "" : "\n") + shown[r];
        return joined;
    }

    const std::string& not_understood() const { return not_understood_; }

private:
    // Takes one character, control or sequence from the front of `bytes`;
    // returns how many bytes it took, 0 if they are not all there yet.
    size_t step(std::string_view bytes) {
        unsigned char first = static_cast<unsigned char>(bytes[0]);
        if (first == 0x1b) return escape(bytes);
        if (first < 0x20 || first == 0x7f) {
            control(first);
            return 1;
        }
        std::mbstate_t state{};
        wchar_t c = 0;
        size_t used = std::mbrtowc(&c, bytes.data(), bytes.size(), &state);
        if (used == static_cast<size_t>(-2)) return 0;
        if (used == static_cast<size_t>(-1) || used == 0) {
            put(U'\uFFFD');
            return 1;
        }
        put(static_cast<char32_t>(c));
        return used;
    }

    void control(unsigned char c) {
        if (c == '\r') column_ = 0;
        if (c == '\n') move_to(row_ + 1, column_);
        if (c == '\b' && column_ > 0) --column_;
        if (c == '\t') column_ = (column_ / 8 + 1) * 8;
    }

    size_t escape(std::string_view bytes) {
        if (bytes.size() < 2) return 0;
        if (bytes[1] == ']') {  // a title, up to BEL or ESC backslash
            for (size_t i = 2; i < bytes.size(); ++i) {
                if (bytes[i] == '\a') return i + 1;
                if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '\\') return i + 2;
            }
            return 0;
        }
        if (bytes[1] != '[') {
            not_understood_ += "ESC " + std::string(1, bytes[1]) + "; ";
            return 2;
        }
        size_t end = 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
        if (end == bytes.size()) return 0;
        csi(bytes.substr(2, end - 2), bytes[end]);
        return end + 1;
    }

    void csi(std::string_view parameters, char final) {
        bool is_private = !parameters.empty() && parameters[0] == '?';
        std::vector<size_t> numbers{0};
        for (char c : parameters.substr(is_private ? 1 : 0)) {
            if (c == ';')
                numbers.push_back(0);
            else if (c >= '0' && c <= '9')
                numbers.back() = numbers.back() * 10 + static_cast<size_t>(c - '0');
        }
        size_t n = numbers[0] == 0 ? 1 : numbers[0];
        size_t second = numbers.size() > 1 && numbers[1] != 0 ? numbers[1] : 1;
        switch (final) {
        case 'A': move_to(row_ > n ? row_ - n : 0, column_); break;
        case 'B': move_to(row_ + n, column_); break;
        case 'C': column_ += n; break;
        case 'D': column_ = column_ > n ? column_ - n : 0; break;
        case 'G': column_ = n - 1; break;
        case 'H':
        case 'f': move_to(n - 1, second - 1); break;
        case 'K': erase_line(numbers[0]); break;
        case 'J': erase_screen(numbers[0]); break;
        case 'X': blank(row_, column_, column_ + n); break;
        case 'h':
        case 'l':
        case 'm': break;
        default: not_understood_ += "CSI " + std::string(parameters) + final + "; ";
        }
    }

    void move_to(size_t row, size_t column) {
        row_ = row;
        column_ = column;
        if (lines_.size() <= row_) lines_.resize(row_ + 1);
    }

    void put(char32_t c) {
        std::u32string& line = lines_[row_];
        if (line.size() <= column_) line.resize(column_ + 1, U' ');
        line[column_++] = c;
    }

    void blank(size_t row, size_t from, size_t to) {
        std::u32string& line = lines_[row];
        for (size_t i = from; i < to && i < line.size(); ++i) line[i] = U' ';
    }

    void erase_line(size_t how) {
        if (how == 0) blank(row_, column_, lines_[row_].size());
        if (how == 1) blank(row_, 0, column_ + 1);
        if (how == 2) lines_[row_].clear();
    }

    void erase_screen(size_t how) {
        size_t from = how == 0 ? row_ + 1 : 0, to = how == 1 ? row_ : lines_.size();
        for (size_t r = from; r < to; ++r) lines_[r].clear();
        if (how != 2) erase_line(how);
    }

    std::vector<std::u32string> lines_{1};
    size_t row_ = 0;
    size_t column_ = 0;
    std::string pending_;
    std::string not_understood_;
};

// The bytes as `cat -v` would show them, for a failure message.
std::string visible(std::string_view bytes) {
    std::string shown;
    for (char c : bytes) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u == '\n') shown += "\\n\n";
        else if (u == '\x1b') shown += "\\e";
        else if (u < 0x20) shown += "^" + std::string(1, static_cast<char>(u + 64));
        else if (u >= 0x80) shown += "\\x" + std::string(1, "0123456789ABCDEF"[u >> 4]) + "0123456789ABCDEF"[u & 15];
        else shown += c;
    }
    return shown;
}

// A program at a console: what the test types, what shows on the screen.
class console {
public:
    explicit console(const std::vector<std::string>& command) : session_(command) {
        read_the_terminal_as_wine_writes_it();
    }

    // Waits until the screen reads `expected`, or until the program has
    // ended or 10 s have passed, which fails naming what the screen shows.
    testing::AssertionResult shows(const std::string& expected) {
        return shows_one_of({expected});
    }

    // The same for any of `texts`; then text() tells which.
    testing::AssertionResult shows_one_of(const std::vector<std::string>& texts) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool ended = false;
        for (;;) {
            screen_.feed(session_.read_for(0).substr(fed_));
            fed_ = session_.read_for(0).size();
            for (const std::string& text : texts)
                if (screen_.text() == text) return testing::AssertionSuccess();
            if (ended || std::chrono::steady_clock::now() > deadline) break;
            // The last output after the end is still read once.
            if (!session_.still_running_after(20)) {
                session_.read_for(100);
                ended = true;
            }
        }
        testing::AssertionResult failure = testing::AssertionFailure();
        failure << (ended ? "the program ended" : "10 s passed") << " with the screen\n"
                << screen_.text() << "\nand not";
        for (const std::string& text : texts) failure << "\n---\n" << text;
        return failure << "\n---\nWhat the terminal got:\n" << visible(session_.read_for(0));
    }

    std::string text() const { return screen_.text(); }

    // A line typed and Enter, which is CR at a console.
    void type(std::string_view line) { session_.type(std::string(line) + "\r"); }
    void press(std::string_view keys) { session_.type(keys); }
    bool still_running_after(int ms) { return session_.still_running_after(ms); }
    int wait_for_exit() { return session_.wait_for_exit(); }
    const std::string& error_output() { return session_.error_output(); }
    std::string not_understood() {
        screen_.feed(session_.read_for(0).substr(fed_));
        fed_ = session_.read_for(0).size();
        return screen_.not_understood();
    }

private:
    terminal_session session_;
    screen screen_;
    size_t fed_ = 0;
};

// A program that has shown `text` and waits for its closing line ends with
// status 0 once it comes.
void closes_normally(console& at, const std::string& text) {
    EXPECT_TRUE(at.still_running_after(200)) << "no closing pause";
    at.type("");
    EXPECT_EQ(at.wait_for_exit(), 0);
    EXPECT_TRUE(at.shows(text + "\n"));
    EXPECT_EQ(at.error_output(), "");
    EXPECT_EQ(at.not_understood(), "");
}

// ---------------------------------------------------------------------------
// Dialogues whose course is known: each typed line and the screen after it.

struct typed_line {
    std::string line;
    std::string screen;
};

struct console_dialogue {
    const char* name;
    const std::string* program;
    std::string opening;  // the screen before anything is typed
    std::vector<typed_line> lines;
};

const console_dialogue dialogues[] = {
    {"pairdown",
     &pairdown,
     "a = ",
     {// Empty lines give no new prompt.
      {"", "a =\n"},
      {"   ", "a =\n\n"},
      {"12", "a =\n\n12\nb = "},
      {"18", "a =\n\n12\nb = 18\nPGCD = 6\n"}}},
    {"divsweep",
     &divsweep,
     "saisir n = ",
     {{"12", "saisir n = 12\n12 n'est pas premier, ses diviseurs min et max sont\nmin = 2\nmax = 6\n"}}},
    {"quadrel",
     &quadrel,
     "a = ",
     {{"1", "a = 1\nb = "},
      {"-3", "a = 1\nb = -3\nc = "},
      {"2", "a = 1\nb = -3\nc = 2\nDeux racines :\nx1 = 1.0000\nx2 = 2.0000\n"}}},
};

void PrintTo(const console_dialogue& d, std::ostream* to) { *to << d.name; }

class dialogue_at_a_console : public testing::TestWithParam<console_dialogue> {};

TEST_P(dialogue_at_a_console, shows_each_answer_and_ends_with_0) {
    const console_dialogue& d = GetParam();
    console at(program_command(*d.program));
    ASSERT_TRUE(at.shows(d.opening));
    for (const typed_line& typed : d.lines) {
        at.type(typed.line);
        ASSERT_TRUE(at.shows(typed.screen)) << "after " << testing::PrintToString(typed.line);
    }
    closes_normally(at, d.lines.back().screen);
}

// quadrel reads the user's decimal separator: it must not be changed by a
// test of another locale meanwhile (see the ctest lock).
INSTANTIATE_TEST_SUITE_P(, dialogue_at_a_console, testing::ValuesIn(dialogues),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// guesswell: the secret comes from Wine's tick counter, unknown to the test,
// which plays by bisection on the answers the screen shows.

const std::string prompt = "saisie = ";

// Plays guesswell by bisection on its answers up to its last one: true with
// the screen then in `screen`.
testing::AssertionResult win_by_bisection(console& at, std::string& screen) {
    screen = prompt;
    if (testing::AssertionResult shown = at.shows(screen); !shown) return shown;
    int low = 1, high = 100;
    for (int turns = 1;; ++turns) {
        if (turns > 7) return testing::AssertionFailure() << "bisection on 1 .. 100 needs at most 7 guesses";
        if (low > high) return testing::AssertionFailure() << "the answers contradict one another";
        int guess = (low + high) / 2;
        std::string typed = screen + std::to_string(guess) + "\n";
        std::string greater = typed + std::to_string(guess) + " est plus grand que le mystere\n" + prompt;
        std::string smaller = typed + std::to_string(guess) + " est plus petit que le mystere\n" + prompt;
        std::string won = typed + "Bravo ! Nombre d'essais = " + std::to_string(turns) + "\n";
        at.type(std::to_string(guess));
        if (testing::AssertionResult shown = at.shows_one_of({greater, smaller, won}); !shown)
            return shown << "guess " << guess;
        screen = at.text();
        if (screen == won) return testing::AssertionSuccess();
        if (screen == greater)
            high = guess - 1;
        else
            low = guess + 1;
    }
}

TEST(guesswell_at_a_console, wins_by_bisection) {
    console at(program_command(guesswell));
    std::string screen;
    ASSERT_TRUE(win_by_bisection(at, screen));
    closes_normally(at, screen);
}

TEST(guesswell_at_a_console, a_bad_entry_stops_at_once) {
    console at(program_command(guesswell));
    ASSERT_TRUE(at.shows(prompt));
    at.type("0");
    std::string screen = prompt + "0\n0 est plus petit que le mystere\n" + prompt;
    ASSERT_TRUE(at.shows(screen));
    at.type("x");
    EXPECT_EQ(at.wait_for_exit(), 106);
    EXPECT_TRUE(at.shows(screen + "x\n"));
    EXPECT_TRUE(matches_report(at.error_output(), plain_report(106, "guesswell/guesswell.cpp")));
}

// ---------------------------------------------------------------------------
// Ctrl+C at a prompt ends a program as the system ends a console program on
// it: STATUS_CONTROL_C_EXIT (0xC000013A), of which the Linux parent of Wine
// sees the low byte, 0x3A = 58; not the status of a normal end.

struct first_prompt {
    const char* name;
    const std::string* program;
    std::string prompt;
};

const first_prompt first_prompts[] = {
    {"quadrel", &quadrel, "a = "},
    {"guesswell", &guesswell, "saisie = "},
    {"divsweep", &divsweep, "saisir n = "},
    {"pairdown", &pairdown, "a = "},
};

void PrintTo(const first_prompt& p, std::ostream* to) { *to << p.name; }

class ctrl_c_at_a_console : public testing::TestWithParam<first_prompt> {};

TEST_P(ctrl_c_at_a_console, at_the_first_prompt_ends_with_status_control_c_exit) {
    console at(program_command(*GetParam().program));
    ASSERT_TRUE(at.shows(GetParam().prompt));
    at.press("\x03");
    EXPECT_EQ(at.wait_for_exit(), 0xC000013A & 0xFF);
    EXPECT_EQ(at.error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(, ctrl_c_at_a_console, testing::ValuesIn(first_prompts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Ctrl+C and Ctrl+Break as the consoles of Windows 8 and later answer them:
// the read succeeds with 0 bytes and the last error untouched, and the
// control handlers run in a new thread a moment after it (at once, or 50 ms
// later, as a busy system may). Wine's console does not answer so: a copy
// of the program loads a stand-in for KERNEL32.dll that does
// (console_standin.cpp, named by CONSOLE_STANDIN), acting on a line the
// test types for real. The older answer (0 bytes with error 995, Windows
// 7), an empty read with no handler (the end of input) and a failed read
// come from it too.

// A folder of its own with a copy of each program whose import names the
// stand-in (KERNELW8.dll in place of KERNEL32.dll) and the stand-in itself.
class standin_folder {
public:
    standin_folder() {
        char folder[] = "/tmp/console-standin-XXXXXX";
        if (mkdtemp(folder) == nullptr) return;
        path_ = folder;
        const char* standin = std::getenv("CONSOLE_STANDIN");
        if (standin == nullptr || !copy(standin, "KERNELW8.dll", false)) {
            problem_ = "CONSOLE_STANDIN names no stand-in";
            return;
        }
        for (const std::string* program : {&quadrel, &guesswell, &divsweep, &pairdown})
            if (!copy(program_command(*program).back(), program_name(*program) + ".exe", true))
                return;
        problem_.clear();
    }
    ~standin_folder() {
        std::error_code ignored;
        if (!path_.empty() && std::getenv("KEEP") == nullptr)
            std::filesystem::remove_all(path_, ignored);
    }

    // Empty when the copies are there, else what went wrong.
    const std::string& problem() const { return problem_; }

    std::vector<std::string> command(const std::string& program) const {
        return {program_command(program).front(), path_ + "/" + program_name(program) + ".exe"};
    }

private:
    static std::string program_name(const std::string& path) {
        return path.substr(path.find_last_of('/') + 1);
    }

    bool copy(const std::string& from, const std::string& name, bool rename_import) {
        std::ifstream in(from, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in || bytes.empty()) {
            problem_ = "cannot read " + from;
            return false;
        }
        if (rename_import) {
            const std::string system(std::string_view("KERNEL32.dll\0", 13));
            size_t at = bytes.find(system);
            if (at == std::string::npos || bytes.find(system, at + 1) != std::string::npos) {
                problem_ = from + " does not name KERNEL32.dll exactly once";
                return false;
            }
            bytes.replace(at, system.size(), std::string_view("KERNELW8.dll\0", 13));
        }
        std::ofstream out(path_ + "/" + name, std::ios::binary);
        out << bytes;
        if (!out.flush()) {
            problem_ = "cannot write " + path_ + "/" + name;
            return false;
        }
        return true;
    }

    std::string path_;
    std::string problem_ = "no folder";
};

const standin_folder& standin() {
    static standin_folder folder;
    return folder;
}

// Where the "key" comes: at the first prompt, or at the closing pause after
// a whole dialogue.
enum class moment { first_prompt, closing_pause };

// Starts the program's copy and brings it to `when`; false with a failure
// when it does not get there.
testing::AssertionResult bring_to(console& at, const first_prompt& program, moment when) {
    if (when == moment::first_prompt) return at.shows(program.prompt);
    if (program.program == &guesswell) {
        std::string screen;
        return win_by_bisection(at, screen);
    }
    for (const console_dialogue& d : dialogues) {
        if (d.program != program.program) continue;
        if (testing::AssertionResult shown = at.shows(d.opening); !shown) return shown;
        for (const typed_line& typed : d.lines) {
            at.type(typed.line);
            if (testing::AssertionResult shown = at.shows(typed.screen); !shown) return shown;
        }
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "no dialogue for " << program.name;
}

struct console_answer {
    const char* name;
    const char* typed;  // the stand-in's line: what the console answers
    int status;         // as the Linux parent of Wine sees it
};

const console_answer control_answers[] = {
    {"ctrl_c_handler_at_once", "!C0", 0xC000013A & 0xFF},
    {"ctrl_c_handler_50_ms_later", "!C50", 0xC000013A & 0xFF},
    {"ctrl_break_handler_at_once", "!B0", 0xC000013A & 0xFF},
    {"ctrl_break_handler_50_ms_later", "!B50", 0xC000013A & 0xFF},
    // The answer of Windows 7 ends it alone, without a handler.
    {"ctrl_c_as_windows_7_answers_it", "!7", 0xC000013A & 0xFF},
};

struct control_case {
    const first_prompt* program;
    moment when;
    const console_answer* answer;
};

std::vector<control_case> control_cases() {
    std::vector<control_case> cases;
    for (const first_prompt& program : first_prompts)
        for (moment when : {moment::first_prompt, moment::closing_pause})
            for (const console_answer& answer : control_answers)
                cases.push_back({&program, when, &answer});
    return cases;
}

void PrintTo(const control_case& c, std::ostream* to) {
    *to << c.program->name << (c.when == moment::first_prompt ? " at the first prompt, "
                                                                : " at the closing pause, ")
        << c.answer->typed;
}

class control_at_a_newer_console : public testing::TestWithParam<control_case> {};

TEST_P(control_at_a_newer_console, ends_with_status_control_c_exit_and_no_report) {
    ASSERT_EQ(standin().problem(), "");
    const control_case& c = GetParam();
    console at(standin().command(*c.program->program));
    ASSERT_TRUE(bring_to(at, *c.program, c.when));
    at.type(c.answer->typed);
    EXPECT_EQ(at.wait_for_exit(), c.answer->status);
    EXPECT_EQ(at.error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(, control_at_a_newer_console, testing::ValuesIn(control_cases()),
                         [](const auto& info) {
                             return std::string(info.param.program->name) +
                                    (info.param.when == moment::first_prompt ? "_first_prompt_"
                                                                             : "_closing_pause_") +
                                    info.param.answer->name;
                         });

class end_of_input_at_a_newer_console : public testing::TestWithParam<first_prompt> {};

// An empty console read that no handler follows is the end of input: the
// closing pause ends normally, after the moment the read waits.
TEST_P(end_of_input_at_a_newer_console, at_the_closing_pause_is_a_normal_end) {
    ASSERT_EQ(standin().problem(), "");
    console at(standin().command(*GetParam().program));
    ASSERT_TRUE(bring_to(at, GetParam(), moment::closing_pause));
    at.type("!Z");
    EXPECT_EQ(at.wait_for_exit(), 0);
    EXPECT_EQ(at.error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(, end_of_input_at_a_newer_console, testing::ValuesIn(first_prompts),
                         [](const auto& info) { return std::string(info.param.name); });

// The exit status of pairdown's copy when the stand-in answers its first
// read as `typed` says (-2 when the prompt does not show); its standard
// error in `report`.
int pairdown_answering(const char* typed, std::string& report) {
    console at(standin().command(pairdown));
    if (!at.shows("a = ")) return -2;
    at.type(typed);
    int status = at.wait_for_exit();
    report = at.error_output();
    return status;
}

// A read that fails with error 259, whose code is the exit status of the
// plain style: a Windows parent that polls takes 259 (STILL_ACTIVE) for
// "still running", so the process ends with 255 instead, and the report
// names the code. (Under Wine the Linux parent sees the status modulo
// 256: 259 would read as 3.)
TEST(read_error_at_a_console, of_259_does_not_exit_with_still_active) {
    ASSERT_EQ(standin().problem(), "");
    std::string report;
    EXPECT_EQ(pairdown_answering("!E259", report), 255);
    EXPECT_TRUE(matches_report(report, plain_report(259, "pairdown/pairdown.cpp")));
}

// When the image's own file cannot be read (here the stand-in refuses it),
// the base it was linked for is unknown, and a report's frame lines are
// addresses alone: a run-time address looked up as it is could name a
// wrong line wherever the system loads the image elsewhere.
TEST(report_at_a_console, names_no_line_when_the_image_cannot_be_read) {
    ASSERT_EQ(standin().problem(), "");
    std::string report;
    EXPECT_EQ(pairdown_answering("!H", report), 106);
    std::vector<std::string> lines;
    for (size_t at_line = 0; at_line < report.size();) {
        size_t end = report.find("\r\n", at_line);
        if (end == std::string::npos) end = report.size();
        lines.push_back(report.substr(at_line, end - at_line));
        at_line = end + 2;
    }
    ASSERT_GE(lines.size(), 2u) << report;
    EXPECT_TRUE(lines.front().starts_with("Runtime error 106 at $")) << report;
    EXPECT_TRUE(report.ends_with("\r\n\r\n")) << report;
    for (size_t i = 1; i < lines.size() && !lines[i].empty(); ++i) {
        const std::string& line = lines[i];
        bool address_alone = line.size() == 19 && line.starts_with("  $") &&
                             line.find_first_not_of("0123456789ABCDEF", 3) == std::string::npos;
        EXPECT_TRUE(address_alone) << "frame line " << i << ": " << line << "\n" << report;
    }
}

// ---------------------------------------------------------------------------
// quadrel's four-decimal text at a console on each of the code pages 437,
// 850, 1252 and 65001 (`cmd /c "chcp NNN & quadrel.exe"`), with the user's
// decimal separator "·" (U+00B7), outside ASCII and in all four. The text
// carries the ANSI code page (1252 in the prefix's locale) and is converted
// to the console's; unconverted, its byte B7 would show as another
// character on 437 and 850 and as no character on 65001.

// Runs a Windows command of the prefix to its end; false if it fails.
bool run_in_prefix(const std::string& arguments) {
    std::vector<std::string> wine = program_command(quadrel);
    std::string command = "'" + wine[0] + "' " + arguments + " >/dev/null 2>&1 </dev/null";
    return std::system(command.c_str()) == 0;
}

// A file of this machine as Wine's drive Z: names it.
std::string windows_path(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return "Z:" + path;
}

const char* const international = "\"HKCU\\Control Panel\\International\"";

class separator_at_a_console : public testing::TestWithParam<int> {
protected:
    // The user's regional settings are kept as they were, and given back.
    static void SetUpTestSuite() {
        read_the_terminal_as_wine_writes_it();
        const char* windows = std::getenv("WINDOWS_BUILD");
        ASSERT_NE(windows, nullptr) << "WINDOWS_BUILD names no Windows build";
        setenv("WINEPREFIX", (std::string(windows) + "/wine-prefix").c_str(), 0);
        setenv("WINEDEBUG", "-all", 0);
        char folder[] = "/tmp/console-separator-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        ASSERT_TRUE(run_in_prefix("reg export " + std::string(international) + " '" +
                                  windows_path(folder_ + "/kept.reg") + "' /y"));
        // The value as UTF-16 units, so that no code page comes between.
        std::ofstream(folder_ + "/separator.reg")
            << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\International]\r\n"
               "\"sDecimal\"=hex(1):b7,00,00,00\r\n";
        set_ = run_in_prefix("reg import '" + windows_path(folder_ + "/separator.reg") + "'");
        ASSERT_TRUE(set_) << "the separator could not be set";
    }

    static void TearDownTestSuite() {
        if (folder_.empty()) return;
        EXPECT_TRUE(run_in_prefix("reg import '" + windows_path(folder_ + "/kept.reg") + "'"))
            << "the regional settings kept in " << folder_ << " could not be given back";
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    static inline std::string folder_;
    static inline bool set_ = false;
};

TEST_P(separator_at_a_console, shows_in_the_roots) {
    ASSERT_TRUE(set_);
    std::vector<std::string> wine = program_command(quadrel);
    console at({wine[0], "cmd", "/c",
                "chcp " + std::to_string(GetParam()) + " >nul & " + windows_path(wine[1])});
    ASSERT_TRUE(at.shows("a = "));
    at.type("1");
    ASSERT_TRUE(at.shows("a = 1\nb = "));
    at.type("-3");
    ASSERT_TRUE(at.shows("a = 1\nb = -3\nc = "));
    at.type("2");
    std::string roots = "a = 1\nb = -3\nc = 2\nDeux racines :\nx1 = 1·0000\nx2 = 2·0000\n";
    ASSERT_TRUE(at.shows(roots));
    closes_normally(at, roots);
}

INSTANTIATE_TEST_SUITE_P(, separator_at_a_console, testing::Values(437, 850, 1252, 65001),
                         [](const auto& info) { return "code_page_" + std::to_string(info.param); });

}  // namespace
