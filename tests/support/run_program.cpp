#include "run_program.hpp"

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

int remaining_ms(clock_type::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + strerror(errno)); }

int open_input_file(std::string_view input) {
    char name[] = "/tmp/console-input-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) fail("mkstemp");
    unlink(name);
    size_t done = 0;
    while (done < input.size()) {
        ssize_t put = write(fd, input.data() + done, input.size() - done);
        if (put < 0) fail("write input file");
        done += static_cast<size_t>(put);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// What the child's output descriptor is, and what the test keeps of it.
struct output_end {
    int child = -1;         // -1: closed
    int reader = -1;        // the read end of a captured pipe
    int file = -1;          // a regular file, read back after the run
    size_t prefill = 0;     // bytes put into a full pipe before the start
    bool held = false;      // its reader pauses
};

// A pipe filled to its capacity (made small) before the program starts.
output_end open_full_pipe(bool nonblocking) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe");
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
    // The flag belongs to the pipe end the program receives as well.
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    output_end end{ends[1], ends[0], -1, 0, true};
    char filler[512];
    memset(filler, '#', sizeof filler);
    for (ssize_t put; (put = write(ends[1], filler, sizeof filler)) > 0;)
        end.prefill += static_cast<size_t>(put);
    if (!nonblocking) fcntl(ends[1], F_SETFL, 0);
    return end;
}

output_end open_output(output_kind kind) {
    switch (kind) {
    case output_kind::pipe: {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe");
        return {ends[1], ends[0]};
    }
    case output_kind::full_device: {
        int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (fd < 0) fail("open /dev/full");
        return {fd};
    }
    case output_kind::broken_pipe: {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe");
        close(ends[0]);
        return {ends[1]};
    }
    case output_kind::closed: return {};
    case output_kind::file: {
        char name[] = "/tmp/console-output-XXXXXX";
        int fd = mkostemp(name, O_CLOEXEC);
        if (fd < 0) fail("mkstemp");
        unlink(name);
        return {fd, -1, fcntl(fd, F_DUPFD_CLOEXEC, 3)};
    }
    case output_kind::full_pipe: return open_full_pipe(false);
    case output_kind::full_nonblocking_pipe: return open_full_pipe(true);
    }
    return {};
}

std::string read_back(int fd) {
    std::string text;
    lseek(fd, 0, SEEK_SET);
    char chunk[4096];
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(got));
    close(fd);
    return text;
}

// Whether the process is blocked in this system call on this descriptor,
// as /proc tells it: "0 0x0 ..." is a read of standard input.
bool blocked_in(pid_t pid, long call, unsigned long descriptor) {
    char name[64];
    snprintf(name, sizeof name, "/proc/%d/syscall", static_cast<int>(pid));
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[256];
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return false;
    text[got] = '\0';
    long number = -1;
    unsigned long first = 0;
    return sscanf(text, "%ld 0x%lx", &number, &first) == 2 && number == call && first == descriptor;
}

void place(int fd, int target) {
    if (fd < 0) {
        close(target);
    } else if (fd == target) {
        fcntl(fd, F_SETFD, 0);
    } else {
        dup2(fd, target);
    }
}

// Moves descriptors out of the range 0..2 so that placing one never
// overwrites another that is still to be placed.
int lift(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int lifted = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return lifted;
}

void drain(int& fd, std::string& into) {
    char chunk[4096];
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) {
        into.append(chunk, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(fd);
        fd = -1;
    }
}

void record_status(int status, run_result& result) {
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

const char* environment_folder(const char* name) {
    const char* folder = std::getenv(name);
    return folder != nullptr && *folder != '\0' ? folder : nullptr;
}

const char* windows_build() { return environment_folder("WINDOWS_BUILD"); }

// In the child, just before it becomes the program.
[[noreturn]] void exec_program(std::vector<std::string> words, bool empty_environment = false) {
    if (const char* windows = windows_build()) {
        setenv("WINEPREFIX", (std::string(windows) + "/wine-prefix").c_str(), 0);
        setenv("WINEDEBUG", "-all", 0);
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    char* no_variables[] = {nullptr};
    execve(argv[0], argv.data(), empty_environment ? no_variables : environ);
    _exit(127);
}

}  // namespace

namespace {

enum class host { native, wine, emulator };

host programs_host() {
    if (windows_build() != nullptr) return host::wine;
    if (environment_folder("EMULATED_BUILD") != nullptr) return host::emulator;
    return host::native;
}

}  // namespace

bool can_meet(surrounding_need need) {
    host where = programs_host();
    switch (need) {
    // Wine makes a pseudo-terminal a Windows console, whose host draws the
    // screen with escape sequences and echoes the typed lines itself (the
    // Windows console tests read that screen instead); output stopped
    // there is Wine's console's business.
    case surrounding_need::exact_terminal_bytes:
    case surrounding_need::stopped_terminal: return where != host::wine;
    // Wine hands the program a handle whose read fails with error 1 (code
    // 1) for a closed or directory input, where Windows itself has no such
    // standard input at all, and makes a terminal a console.
    case surrounding_need::linux_standard_input: return where != host::wine;
    // A Windows program exits with its whole code, which its Linux parent
    // sees modulo 256.
    case surrounding_need::eight_bit_status: return where != host::wine;
    // Wine's tick counter counts from another origin.
    case surrounding_need::boot_clock: return where != host::wine;
    // Wine's font library says so on standard error before the program
    // starts.
    case surrounding_need::quiet_unknown_locale: return where != host::wine;
    // A Windows program takes its separator from the Windows user locale,
    // which Wine sets up from the environment in its own way.
    case surrounding_need::locale_variables: return where != host::wine;
    // A Windows program's main is called by the start code linked into
    // its own image.
    case surrounding_need::c_library_calls_main: return where != host::wine;
    // What only a Linux process meets. The emulator blocks no signal of
    // its own program's, but one sent from outside it reports on standard
    // error as the process dies ("qemu: uncaught target signal"), and a
    // SIGFPE that the program blocks while its report is written kills the
    // emulator.
    case surrounding_need::blocked_signal: return where != host::wine;
    case surrounding_need::signal_from_outside: return where == host::native;
    // A file at its size limit kills Wine itself with SIGXFSZ, which the
    // Windows program cannot ignore for it; neither Wine nor the emulator
    // can start within a 16 KB stack or the address space such limits
    // leave.
    case surrounding_need::file_size_limit: return where != host::wine;
    case surrounding_need::stack_limit:
    case surrounding_need::memory_limit: return where == host::native;
    }
    return false;
}

bool can_meet(const run_options& options) { return left_out_because(options) == nullptr; }

const char* left_out_because(const run_options& options) {
    std::vector<surrounding_need> needs;
    if (options.input == input_kind::closed || options.input == input_kind::directory ||
        options.input == input_kind::hung_up_terminal)
        needs.push_back(surrounding_need::linux_standard_input);
    if (options.signal != 0) needs.push_back(surrounding_need::signal_from_outside);
    if (options.blocked_signal != 0) needs.push_back(surrounding_need::blocked_signal);
    switch (options.limit.resource) {
    case -1: break;
    case RLIMIT_STACK: needs.push_back(surrounding_need::stack_limit); break;
    case RLIMIT_FSIZE: needs.push_back(surrounding_need::file_size_limit); break;
    default: needs.push_back(surrounding_need::memory_limit); break;
    }
    for (surrounding_need need : needs)
        if (!can_meet(need)) return left_out_because(need);
    return nullptr;
}

const char* left_out_because(surrounding_need need) {
    switch (need) {
    case surrounding_need::exact_terminal_bytes: return "the host makes a terminal a console of its own";
    case surrounding_need::stopped_terminal: return "the host's console takes the stopped output";
    case surrounding_need::linux_standard_input: return "the host hands over another standard input";
    case surrounding_need::boot_clock: return "the host's tick counter has another origin";
    case surrounding_need::eight_bit_status: return "the host passes the whole exit code on";
    case surrounding_need::quiet_unknown_locale: return "the host complains of the locale itself";
    case surrounding_need::locale_variables: return "the host has a user locale of its own";
    case surrounding_need::c_library_calls_main: return "the host's start code is in the program's image";
    case surrounding_need::signal_from_outside:
    case surrounding_need::blocked_signal: return "the host takes the signal itself";
    case surrounding_need::stack_limit:
    case surrounding_need::file_size_limit:
    case surrounding_need::memory_limit: return "the limit is the host's, not the program's";
    }
    return "";
}

std::vector<std::string> program_command(const std::string& path) {
    const std::string own_build = PROGRAMS_BUILD_DIR "/";
    if (!path.starts_with(own_build)) return {path};
    if (const char* windows = windows_build()) {
        const char* wine = std::getenv("WINE64");
        return {wine != nullptr && *wine != '\0' ? wine : "/usr/lib/wine/wine64",
                std::string(windows) + "/" + path.substr(own_build.size()) + ".exe"};
    }
    if (const char* emulated = environment_folder("EMULATED_BUILD")) {
        const char* emulator = environment_folder("EMULATOR");
        const char* system_root = environment_folder("EMULATOR_SYSTEM_ROOT");
        if (emulator == nullptr || system_root == nullptr)
            fail("EMULATED_BUILD needs EMULATOR and EMULATOR_SYSTEM_ROOT");
        return {emulator, "-L", system_root,
                std::string(emulated) + "/" + path.substr(own_build.size())};
    }
    return {path};
}

std::string shell_command(const std::string& path) {
    std::string command;
    for (const std::string& word : program_command(path)) {
        if (!command.empty()) command += ' ';
        command += "'";
        for (char c : word) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    return command;
}

run_result run_program(const std::string& path, std::string_view input, run_options options) {
    // Input for a program that ended before it read it all must fail with
    // EPIPE, not kill the test.
    signal(SIGPIPE, SIG_IGN);
    int child_in = -1;
    int input_writer = -1;
    int terminal_side = -1;  // the test's side of a terminal that hangs up
    switch (options.input) {
    case input_kind::file: child_in = open_input_file(input); break;
    case input_kind::pipe:
    case input_kind::nonblocking_pipe:
    case input_kind::silent_pipe: {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe");
        child_in = ends[0];
        input_writer = ends[1];
        if (options.input == input_kind::nonblocking_pipe)
            fcntl(child_in, F_SETFL, fcntl(child_in, F_GETFL) | O_NONBLOCK);
        break;
    }
    case input_kind::closed: break;
    case input_kind::directory:
        child_in = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (child_in < 0) fail("open /");
        break;
    case input_kind::hung_up_terminal: {
        terminal_side = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal_side < 0 || grantpt(terminal_side) != 0 || unlockpt(terminal_side) != 0)
            fail("posix_openpt");
        child_in = open(ptsname(terminal_side), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (child_in < 0) fail("open pty");
        break;
    }
    }
    output_end out = open_output(options.output);
    output_end err = open_output(options.error);
    int out_reader = out.reader, err_reader = err.reader;
    child_in = lift(child_in);
    int child_out = lift(out.child);
    int child_err = lift(err.child);

    pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        if (options.limit.resource >= 0) {
            rlimit limit{options.limit.value, options.limit.value};
            if (setrlimit(options.limit.resource, &limit) != 0) _exit(126);
        }
        if (options.blocked_signal != 0) {
            sigset_t blocked;
            sigemptyset(&blocked);
            sigaddset(&blocked, options.blocked_signal);
            sigprocmask(SIG_BLOCK, &blocked, nullptr);
        }
        place(child_in, 0);
        place(child_out, 1);
        place(child_err, 2);
        exec_program(program_command(path), options.empty_environment);
    }
    for (int fd : {child_in, child_out, child_err})
        if (fd >= 0) close(fd);

    run_result result;
    auto start = clock_type::now();
    // The time limit only guards against a run that never ends. The
    // emulator runs a program 5 to 50 times slower than the processor
    // would, the more so on a loaded machine (pairdown's longest loop:
    // 6 s alone, past 20 s in one loaded run of three): it has ten times
    // the time.
    int limit_ms = programs_host() == host::emulator ? 10 * options.timeout_ms : options.timeout_ms;
    auto deadline = start + std::chrono::milliseconds(limit_ms);
    auto write_from = options.input == input_kind::nonblocking_pipe
                          ? start + std::chrono::milliseconds(200)
                          : start;
    // A paused reader takes up its pipe once the signal has been sent, or
    // else after 300 ms.
    auto drain_from = options.signal != 0 ? clock_type::time_point::max()
                                          : start + std::chrono::milliseconds(300);
    bool signal_sent = false;
    if (input_writer >= 0) fcntl(input_writer, F_SETFL, O_NONBLOCK);
    size_t written = 0;
    if (input_writer >= 0 && input.empty() && options.input == input_kind::pipe) {
        close(input_writer);
        input_writer = -1;
    }
    int status = 0;
    bool reaped = false;
    while (!reaped || out_reader >= 0 || err_reader >= 0) {
        if (!reaped && waitpid(pid, &status, WNOHANG) == pid) {
            reaped = true;
            drain_from = std::min(drain_from, clock_type::now());
            if (input_writer >= 0) {
                close(input_writer);
                input_writer = -1;
            }
        }
        if (remaining_ms(deadline) == 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            if (!reaped) waitpid(pid, &status, 0);
            reaped = true;
            break;
        }
        if (options.signal != 0 && !signal_sent && !reaped &&
            (options.signal_when == signal_moment::waiting_for_input ? blocked_in(pid, 0, 0)
                                                                     : blocked_in(pid, 1, 2))) {
            kill(pid, options.signal);
            signal_sent = true;
            drain_from = clock_type::now();
        }
        // Only a read already waiting sees the hang-up as an error (EIO): a
        // read begun after it finds the terminal gone and reads the end of
        // input. So the terminal hangs up once the program waits in its read,
        // however long its start takes (an emulated start on a loaded
        // machine took more than 300 ms in about one run of two).
        if (terminal_side >= 0 && blocked_in(pid, 0, 0)) {
            close(terminal_side);
            terminal_side = -1;
        }
        pollfd watched[3];
        int count = 0;
        auto now = clock_type::now();
        bool writing = input_writer >= 0 && now >= write_from &&
                       options.input != input_kind::silent_pipe;
        if (writing) watched[count++] = {input_writer, POLLOUT, 0};
        if (out_reader >= 0 && (!out.held || now >= drain_from))
            watched[count++] = {out_reader, POLLIN, 0};
        if (err_reader >= 0 && (!err.held || now >= drain_from))
            watched[count++] = {err_reader, POLLIN, 0};
        poll(watched, static_cast<nfds_t>(count), 10);
        for (int i = 0; i < count; ++i) {
            if (watched[i].revents == 0) continue;
            if (watched[i].fd == input_writer) {
                ssize_t put = write(input_writer, input.data() + written, input.size() - written);
                if (put > 0) written += static_cast<size_t>(put);
                if (put < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
                if (written == input.size()) {
                    close(input_writer);
                    input_writer = -1;
                }
            } else if (watched[i].fd == out_reader) {
                drain(out_reader, result.out);
            } else if (watched[i].fd == err_reader) {
                drain(err_reader, result.err);
            }
        }
    }
    for (int fd : {input_writer, out_reader, err_reader, terminal_side})
        if (fd >= 0) close(fd);
    if (out.file >= 0) result.out = read_back(out.file);
    if (err.file >= 0) result.err = read_back(err.file);
    // Only what the program wrote: the filler of a full pipe goes.
    result.out.erase(0, out.prefill);
    result.err.erase(0, err.prefill);
    record_status(status, result);
    return result;
}

void program_session::start(const std::vector<std::string>& command, int input, int output,
                            void (*before_exec)(int input)) {
    // Typing to a program that has ended must fail with EPIPE, not kill the test.
    signal(SIGPIPE, SIG_IGN);
    int error_ends[2];
    if (pipe2(error_ends, O_CLOEXEC) != 0) fail("pipe");
    int child_in = lift(input);
    int child_out = input == output ? child_in : lift(output);
    int child_err = lift(error_ends[1]);
    pid_ = fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
        signal(SIGPIPE, SIG_DFL);
        if (before_exec != nullptr) before_exec(child_in);
        place(child_in, 0);
        place(child_out, 1);
        place(child_err, 2);
        exec_program(command);
    }
    close(child_in);
    if (child_out != child_in) close(child_out);
    close(child_err);
    error_reader_ = error_ends[0];
    fcntl(output_reader_, F_SETFL, O_NONBLOCK);
    fcntl(error_reader_, F_SETFL, O_NONBLOCK);
}

program_session::~program_session() {
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {input_writer_, output_reader_, error_reader_})
        if (fd >= 0) close(fd);
}

void program_session::pump(int timeout_ms) {
    pollfd watched[2];
    int count = 0;
    if (output_reader_ >= 0) watched[count++] = {output_reader_, POLLIN, 0};
    if (error_reader_ >= 0) watched[count++] = {error_reader_, POLLIN, 0};
    // With both closed this only waits. A terminal whose program has ended
    // reads as an error (EIO), which closes it like an end of file.
    poll(watched, static_cast<nfds_t>(count), timeout_ms);
    for (int i = 0; i < count; ++i) {
        if (watched[i].revents == 0) continue;
        if (watched[i].fd == output_reader_)
            drain(output_reader_, output_);
        else
            drain(error_reader_, error_);
    }
}

std::string program_session::read_until(std::string_view suffix, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    while (!output_.ends_with(suffix) && remaining_ms(deadline) > 0 && output_reader_ >= 0)
        pump(remaining_ms(deadline) < 20 ? remaining_ms(deadline) : 20);
    return output_;
}

std::string program_session::read_for(int ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(ms);
    while (remaining_ms(deadline) > 0 && output_reader_ >= 0) pump(remaining_ms(deadline));
    return output_;
}

void program_session::type(std::string_view bytes) {
    size_t done = 0;
    while (input_writer_ >= 0 && done < bytes.size()) {
        ssize_t put = write(input_writer_, bytes.data() + done, bytes.size() - done);
        if (put > 0) done += static_cast<size_t>(put);
        else if (errno == EPIPE || errno == EIO) return;  // the program has ended
        else if (errno != EINTR && errno != EAGAIN) fail("type");
    }
}

// The output closes as the program ends, a little before it can be waited
// for: only the exit itself tells that it has ended.
bool program_session::still_running_after(int ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        if (!exited_ && waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (exited_ || remaining_ms(deadline) == 0) return !exited_;
        pump(remaining_ms(deadline) < 10 ? remaining_ms(deadline) : 10);
    }
}

int program_session::wait_for_exit(int timeout_ms) {
    still_running_after(timeout_ms);
    // Collect what is still in transit.
    for (int i = 0; i < 5; ++i) pump(5);
    return exited_ ? status_ : -1;
}

const std::string& program_session::error_output() {
    pump(0);
    return error_;
}

terminal_session::terminal_session(const std::string& path, bool non_blocking)
    : terminal_session(program_command(path), non_blocking) {}

terminal_session::terminal_session(const std::vector<std::string>& command, bool non_blocking) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) fail("posix_openpt");
    std::string slave_name = ptsname(master);
    int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) fail("open pty");
    termios mode{};
    tcgetattr(slave, &mode);
    mode.c_lflag |= ICANON;
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    mode.c_iflag |= IXON;
    tcsetattr(slave, TCSANOW, &mode);
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 200;
    ioctl(slave, TIOCSWINSZ, &size);
    if (non_blocking) fcntl(slave, F_SETFL, O_NONBLOCK);
    // The test types into the master and reads from it through two
    // descriptors of its own, so that each closes on its own.
    output_reader_ = master;
    input_writer_ = fcntl(master, F_DUPFD_CLOEXEC, 3);
    start(command, slave, slave, [](int terminal) {
        setsid();
        ioctl(terminal, TIOCSCTTY, 0);
    });
}

pipe_session::pipe_session(const std::string& path) {
    int input_ends[2], output_ends[2];
    if (pipe2(input_ends, O_CLOEXEC) != 0 || pipe2(output_ends, O_CLOEXEC) != 0) fail("pipe");
    input_writer_ = input_ends[1];
    output_reader_ = output_ends[0];
    start(program_command(path), input_ends[0], output_ends[1], nullptr);
}

void pipe_session::end_input() {
    if (input_writer_ >= 0) close(input_writer_);
    input_writer_ = -1;
}
