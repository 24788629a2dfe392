// Runs a program of the project as a user would: a real process, standard
// input from a file, a pipe or a pseudo-terminal, and what it writes on
// standard output and standard error captured byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class input_kind {
    file,              // a regular file holding the input
    pipe,              // a pipe, written and closed by the test
    nonblocking_pipe,  // a pipe set non-blocking, written only after a pause
    closed,            // descriptor 0 closed
    directory,         // descriptor 0 open on a directory
    silent_pipe,       // a pipe that the test keeps open and never writes
    // A terminal (not the program's controlling one) that hangs up while
    // the program waits for it: the test closes its side once the program
    // is blocked in a read of it.
    hung_up_terminal,
};

enum class output_kind {
    pipe,         // captured
    full_device,  // /dev/full: every write fails
    closed,       // the descriptor is closed
    broken_pipe,  // a pipe whose reader has gone
    file,         // a regular file, read back after the run
    // Pipes already full when the program starts, whose reader takes
    // nothing for a while: until the signal of the run has been sent, or
    // else for 300 ms. Only what the program wrote is captured.
    full_pipe,
    full_nonblocking_pipe,  // the same, set non-blocking
};

// A limit set with setrlimit in the child before it starts the program.
struct resource_limit {
    int resource = -1;  // -1: none
    unsigned long value = 0;
};

// Where the program is when the run's signal is sent: blocked in a read of
// standard input, or in a write of standard error.
enum class signal_moment { waiting_for_input, writing_to_error };

struct run_options {
    input_kind input = input_kind::pipe;
    output_kind output = output_kind::pipe;
    output_kind error = output_kind::pipe;
    int timeout_ms = 20000;  // ten times as long under the emulator
    resource_limit limit = {};
    int blocked_signal = 0;  // blocked in the signal mask the program inherits
    int signal = 0;          // sent to the program, by another process, at `signal_when`
    signal_moment signal_when = signal_moment::waiting_for_input;
    // The program starts with no environment variables at all. The kernel
    // lays the environment's strings at the top of the stack and below them
    // a random gap of up to 8 KB, and the dynamic loader goes about 5.7 KB
    // deeper before the program's first instruction: under a small stack
    // limit the environment of the test run decides whether it starts.
    bool empty_environment = false;
};

struct run_result {
    std::string out;
    std::string err;
    int exit_status = -1;  // valid when the process exited
    int signal = 0;        // the signal that ended it, 0 if none
    bool timed_out = false;
};

run_result run_program(const std::string& path, std::string_view input, run_options options = {});

// The same tests serve the Windows build. When the environment variable
// WINDOWS_BUILD names a Windows build folder of the project, each program of
// this build runs as the .exe at the same place in that folder, under
// wine64 (the variable WINE64, by default /usr/lib/wine/wine64) with the
// Wine prefix of that build and Wine's own diagnostics off.

// Likewise, when EMULATED_BUILD names the build folder of another
// processor (aarch64, riscv64), each program of this build runs as the
// program at the same place in that folder, under the user-mode emulator
// EMULATOR (qemu-aarch64, qemu-riscv64) with the target's libraries from
// EMULATOR_SYSTEM_ROOT (/usr/aarch64-linux-gnu, /usr/riscv64-linux-gnu).

// What a test, or a row of a table, asks of the way the programs run that
// not every way gives: under Wine and under the emulator some surroundings
// are beyond the host itself, not the program. can_meet() is the one place
// that says which, and why; a test leaves out what it refuses, and only
// that (SKIP_WHERE_NOT_MET for a whole test, `continue` for a row). A table
// none of whose rows can run here says it is skipped, with the reason: it
// has shown nothing.
enum class surrounding_need {
    exact_terminal_bytes,  // a pseudo-terminal passes the program's bytes as they are
    linux_standard_input,  // descriptor 0 closed, open on a directory, or a terminal hung up
    boot_clock,            // the tick counter is Linux's boot clock
    quiet_unknown_locale,  // a locale that does not exist leaves standard error empty
    signal_from_outside,   // a signal sent to the program by another process
    blocked_signal,        // a signal blocked in the mask the program inherits
    stopped_terminal,      // a terminal whose output the user stops with Ctrl+S
    stack_limit,           // a limit on the stack
    file_size_limit,       // a limit on the size of files
    memory_limit,          // a limit on the data segment or the address space
    eight_bit_status,      // an exit status above 255 is capped by the program, as Linux needs
    locale_variables,      // the decimal separator comes from LC_ALL, LC_NUMERIC and LANG
    c_library_calls_main,  // main is called from the shared C library, not the program's image
};
bool can_meet(surrounding_need need);
// Whether every need of a run with these options can be met.
bool can_meet(const run_options& options);
// Why a need cannot be met here, for the test's note.
const char* left_out_because(surrounding_need need);
// Why a run with these options cannot be made here; nullptr when it can.
const char* left_out_because(const run_options& options);

#define SKIP_WHERE_NOT_MET(need) \
    if (!can_meet(need)) GTEST_SKIP() << left_out_because(need)

// The words of the command that starts `path` as the tests start it: the
// program itself, wine64 and the .exe that stands for it, or the emulator
// and the program for the other processor.
std::vector<std::string> program_command(const std::string& path);
// The same, quoted for sh.
std::string shell_command(const std::string& path);

// A program the test talks to as a person would: it reads what the
// program has written so far before it types the next line. Standard error
// goes to a separate pipe.
class program_session {
public:
    ~program_session();
    program_session(const program_session&) = delete;
    program_session& operator=(const program_session&) = delete;

    // Reads until everything written so far ends with `suffix`, or the time
    // runs out; returns everything written so far.
    std::string read_until(std::string_view suffix, int timeout_ms = 10000);
    // Everything written so far, after reading for `ms` milliseconds more.
    std::string read_for(int ms);
    // A line typed after the program has ended is lost, as at a console.
    void type(std::string_view bytes);
    // Whether the program is still running after `ms` milliseconds.
    bool still_running_after(int ms);
    // Waits for the end; returns the exit status, or -1 when it did not end.
    int wait_for_exit(int timeout_ms = 10000);
    const std::string& error_output();

protected:
    program_session() = default;
    // Starts the command (its first word the program's file) with `input`
    // and `output` as its descriptors 0 and 1, and a new pipe as 2;
    // `before_exec` runs in the child first.
    void start(const std::vector<std::string>& command, int input, int output,
               void (*before_exec)(int input));
    void pump(int timeout_ms);

    int input_writer_ = -1;   // what the test types into
    int output_reader_ = -1;  // what the program writes
    int error_reader_ = -1;
    int pid_ = -1;
    int status_ = -1;
    bool exited_ = false;
    std::string output_;
    std::string error_;
};

// A program on a pseudo-terminal in line mode, without echo and without
// output translation, so the bytes it writes arrive unchanged. Ctrl+S and
// Ctrl+Q typed stop and restart its output. The terminal may be left
// non-blocking, as another program sharing it may leave it. The terminal is
// 200 columns wide and 50 lines high.
class terminal_session : public program_session {
public:
    explicit terminal_session(const std::string& path, bool non_blocking = false);
    // Any command, with the environment of the tests' programs.
    explicit terminal_session(const std::vector<std::string>& command, bool non_blocking = false);
};

// A program whose standard input and standard output are pipes.
class pipe_session : public program_session {
public:
    explicit pipe_session(const std::string& path);
    // Closes the program's standard input: from then on it reads end of input.
    void end_input();
};
