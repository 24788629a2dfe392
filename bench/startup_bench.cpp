// How long each program takes to start, run a short dialogue and end,
// against /bin/true in the same run: at most 1.15 times as long (guesswell,
// whose dialogue is a whole game, 1.2), the median of the ratios of 2001
// alternating pairs.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compare.hpp"

int main() {
    // guesswell's dialogue is its game, some fifty guesses with a prompt
    // and an answer each, every one written as the player must see it: a
    // hundred writes, which /bin/true does not make, and a floor of its own.
    const struct {
        const char* name;
        const char* path;
        std::string input;
        double floor;
    } programs[] = {
        {"quadrel", QUADREL_PATH, "1\n-3\n2\n\n", 1.15},
        {"guesswell", GUESSWELL_PATH, whole_game(), 1.2},
        {"divsweep", DIVSWEEP_PATH, "12\n\n", 1.15},
        {"pairdown", PAIRDOWN_PATH, "12\n18\n\n", 1.15},
    };
    // The programs and /bin/true run in one stated environment, whatever
    // the shell or the CI machine has: one that names no locale, as a
    // script's or a service's often does, where quadrel writes a point
    // without loading a locale.
    unsetenv("LC_ALL");
    unsetenv("LC_NUMERIC");
    unsetenv("LANG");
    std::printf("environment: no LC_ALL, LC_NUMERIC or LANG\n");
    bool ok = true;
    for (const auto& program : programs) {
        comparison result =
            compare_runs(program.path, "/bin/true", program.input, 2001);
        std::printf("%s start: %.0f us, /bin/true %.0f us, ratio %.3f (at most %.2f)\n",
                    program.name, result.program_seconds * 1e6, result.reference_seconds * 1e6,
                    result.ratio, program.floor);
        ok = ok && result.ratio <= program.floor;
    }
    // What quadrel's read of the decimal separator costs where the user's
    // locale is one the C library loads: C.UTF-8, which every Debian
    // system has. Shown only; a real user's locale costs as much.
    setenv("LANG", "C.UTF-8", 1);
    comparison loaded = compare_runs(programs[0].path, "/bin/true", programs[0].input, 2001);
    std::printf("quadrel start with LANG=C.UTF-8: %.0f us, /bin/true %.0f us, ratio %.3f\n",
                loaded.program_seconds * 1e6, loaded.reference_seconds * 1e6, loaded.ratio);
    return ok ? 0 : 1;
}
