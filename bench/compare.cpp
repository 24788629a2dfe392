/*
 * Measures programs as child processes and reduces the results to medians. compare_runs and
 * compare_inputs put their input in temporary files and hand two closures around timed_run to
 * alternate, which fills two vectors in step; they then combine these pair by pair. peak_kilobytes
 * instead starts a launcher once and reads its answer from a pipe. A run that ends with an
 * unexpected status stops the whole benchmark with status 2, so callers get only usable figures.
 */
#include "compare.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// perror reads errno, so this must directly follow the failed call. Status 2 tells a broken
// measurement from a missed target, for which the benchmarks return 1.
[[noreturn]] void give_up(const char* what) {
    std::perror(what);
    std::exit(2);
}

// The input, in an unlinked file that every run reads from its start.
int input_file(const std::string& input) {
    // A writable array, because mkostemp replaces the six X's in place.
    char name[] = "/tmp/bench-input-XXXXXX";
    int fd = mkostemp(name, O_CLOEXEC);
    if (fd < 0) give_up("mkostemp");
    // The open descriptor keeps the file alive, so nothing is left in /tmp even when a later
    // failure exits.
    unlink(name);
    if (write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        give_up("write the input");
    return fd;
}

// One run, from the start of the process to its end as its parent learns
// it: spawned with its input from `input` and its output and errors to
// /dev/null, then waited for by a waitpid that blocks, so that the time
// ends the moment the process does, with no polling interval added.
double timed_run(const std::string& path, int input, int nothing, int expected_status = 0) {
    // The child's descriptor 0 shares its file offset with `input`. Without the rewind a run would
    // start where the previous one stopped reading, or at the end just after the file was written.
    if (lseek(input, 0, SEEK_SET) != 0) give_up("lseek");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, nothing, 1);
    posix_spawn_file_actions_adddup2(&actions, nothing, 2);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    // The clock starts once the file actions are ready, so their preparation is not counted.
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    if (error != 0) {
        std::fprintf(stderr, "cannot start %s\n", path.c_str());
        std::exit(2);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) give_up("waitpid");
    auto stop = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    // WEXITSTATUS means something only after a normal exit, hence the order of the tests; a run
    // killed by a signal fails whatever status was expected.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expected_status) {
        std::fprintf(stderr, "%s failed with status %d\n", path.c_str(), status);
        std::exit(2);
    }
    return std::chrono::duration<double>(stop - start).count();
}

// Takes a copy because nth_element reorders it, while callers still need their vectors in pair
// order. Nine values give index 4, the fifth smallest; an even count gives the upper of the two
// middle ones. The vector must not be empty, which check_pairs ensures.
double median(std::vector<double> values) {
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

void check_pairs(int pairs) {
    if (pairs < 9) {
        std::fprintf(stderr, "a comparison takes at least 9 pairs, not %d\n", pairs);
        std::exit(2);
    }
}

}  // namespace

namespace {

// The times of `pairs` alternating pairs of two runs: the first run first
// in one pair, the second first in the next.
template <typename First, typename Second>
void alternate(int pairs, First run_first, Second run_second, std::vector<double>& first_times,
               std::vector<double>& second_times) {
    check_pairs(pairs);
    for (int pair = 0; pair < pairs; ++pair) {
        double first_time, second_time;
        if (pair % 2 == 0) {
            first_time = run_first();
            second_time = run_second();
        } else {
            second_time = run_second();
            first_time = run_first();
        }
        // Stored by role, not by order of running, so the same index in both vectors is the same
        // pair.
        first_times.push_back(first_time);
        second_times.push_back(second_time);
    }
}

}  // namespace

comparison compare_runs(const std::string& program, const std::string& reference,
                        const std::string& input, int pairs) {
    int in = input_file(input);
    int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing < 0) give_up("open /dev/null");
    std::vector<double> program_times, reference_times, ratios;
    alternate(
        pairs, [&] { return timed_run(program, in, nothing); },
        [&] { return timed_run(reference, in, nothing); }, program_times, reference_times);
    // Ratios are taken within a pair before the median: times 2, 4, 3 against 1, 4, 6 give ratios
    // 2, 1, 0.5 and a median of 1, where the medians 3 and 4 would give 0.75.
    for (size_t pair = 0; pair < program_times.size(); ++pair)
        ratios.push_back(program_times[pair] / reference_times[pair]);
    close(in);
    close(nothing);
    return {median(program_times), median(reference_times), median(ratios)};
}

input_comparison compare_inputs(const std::string& program, const std::string& first_input,
                                int first_status, const std::string& second_input,
                                int second_status, int pairs) {
    int first_in = input_file(first_input);
    int second_in = input_file(second_input);
    int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing < 0) give_up("open /dev/null");
    std::vector<double> first_times, second_times, differences;
    alternate(
        pairs, [&] { return timed_run(program, first_in, nothing, first_status); },
        [&] { return timed_run(program, second_in, nothing, second_status); }, first_times,
        second_times);
    // Positive where the second input took longer.
    for (size_t pair = 0; pair < first_times.size(); ++pair)
        differences.push_back(second_times[pair] - first_times[pair]);
    close(first_in);
    close(second_in);
    close(nothing);
    return {median(first_times), median(second_times), median(differences)};
}

std::string whole_game() {
    std::string input;
    for (int guess = 1; guess <= 100; ++guess) input += std::to_string(guess) + "\n";
    return input + "\n";
}

long peak_kilobytes(const std::string& peak_of, const std::string& program,
                    const std::string& input, int status) {
    int in = input_file(input);
    if (lseek(in, 0, SEEK_SET) != 0) give_up("lseek");
    int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int answer[2];
    if (nothing < 0 || pipe2(answer, O_CLOEXEC) != 0) give_up("open /dev/null or a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, nothing, 1);
    posix_spawn_file_actions_adddup2(&actions, nothing, 2);
    // File actions run in order, and descriptor 3 may be one of those opened above, so it is
    // overwritten only after the others are copied. The copy survives the exec, unlike the
    // close-on-exec original.
    posix_spawn_file_actions_adddup2(&actions, answer[1], 3);
    char* argv[] = {const_cast<char*>(peak_of.c_str()), const_cast<char*>(program.c_str()),
                    nullptr};
    pid_t pid;
    if (posix_spawn(&pid, peak_of.c_str(), &actions, nullptr, argv, environ) != 0)
        give_up("posix_spawn peak_of");
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds the write end, the read loop below would never meet the end of the
    // pipe.
    close(answer[1]);
    // Zeroed, and filled to at most 63 bytes, so that sscanf finds a terminator.
    char text[64] = {};
    ssize_t got = 0, more;
    while ((more = read(answer[0], text + got, sizeof text - 1 - got)) > 0) got += more;
    int launcher = 0;
    while (waitpid(pid, &launcher, 0) < 0)
        if (errno != EINTR) give_up("waitpid");
    close(answer[0]);
    close(in);
    close(nothing);
    int ended = -1;
    long kilobytes = -1;
    // The launcher writes nothing when it fails itself, which leaves `ended` at -1, and writes -1
    // for a program that did not exit normally. With status 217, "217 3500" returns 3500.
    if (std::sscanf(text, "%d %ld", &ended, &kilobytes) != 2 || ended != status) {
        std::fprintf(stderr, "%s ended with %d, not %d\n", program.c_str(), ended, status);
        std::exit(2);
    }
    return kilobytes;
}
