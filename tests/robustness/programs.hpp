// The programs under test, with what each needs to be judged: its report
// style, its source file (named by the first frame line of its reports),
// a short dialogue and what that dialogue writes.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct program_under_test {
    std::string name;
    std::string path;
    bool exception_style;
    std::string source_file;
    std::string dialogue;
    std::string dialogue_output;
    std::string trap_dialogue = "";  // a dialogue that ends in a floating-point trap, if any
};

// The first entry of every program is a number: this one is not.
inline const std::string bad_entry = "x\n";

inline void PrintTo(const program_under_test& program, std::ostream* out) { *out << program.name; }

inline std::vector<program_under_test> programs_under_test() {
    std::vector<program_under_test> programs;
    programs.push_back({"quadrel", QUADREL_PATH, true, "quadrel/quadrel.cpp", "1\n-3\n2\n\n",
                        "a = b = c = Deux racines :\r\nx1 = 1.0000\r\nx2 = 2.0000\r\n",
                        "1\n1e200\n1\n"});
    {
        // Every number from 1 to 100 in turn finds any secret. The line
        // after the secret is the closing pause's: after 100 an empty one
        // (without it, a game whose secret was 100 waited at a terminal
        // for ever, about one start in 100).
        std::string guesses;
        for (int n = 1; n <= 100; ++n) guesses += std::to_string(n) + "\n";
        guesses += "\n";
        programs.push_back({"guesswell", GUESSWELL_PATH, false, "guesswell/guesswell.cpp", guesses, ""});
    }
    programs.push_back({"divsweep", DIVSWEEP_PATH, false, "divsweep/divsweep.cpp", "12\n\n",
                        "saisir n = 12 n'est pas premier, ses diviseurs min et max sont \r\nmin = 2\r\nmax = 6\r\n"});
    programs.push_back({"pairdown", PAIRDOWN_PATH, false, "pairdown/pairdown.cpp", "12\n18\n\n",
                        "a = b = PGCD = 6\r\n"});
    return programs;
}
