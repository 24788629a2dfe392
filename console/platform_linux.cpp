// Linux side of the console library: file descriptors, errno translation,
// exit statuses, the floating-point control and its traps, the stack
// bounds, the clock and the numeric locale. What belongs to the processor
// rather than to the system (its floating-point control and flags, its
// registers in a signal context, its frame records, the switch of stacks)
// is the processor's part, linux_processor.hpp.
#include "platform.hpp"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ucontext.h>
#include <unwind.h>
#include <fcntl.h>
#include <link.h>
#include <sys/resource.h>
#include <poll.h>
#include <unistd.h>

#include "linux_processor.hpp"
#include "posix_error_number.hpp"

// Descriptors 0, 1 and 2 are the standard handles themselves.
void platform_bind_standard_handles() {}

long platform_read(int handle, unsigned char* buffer, long size,
                   std::uint32_t* error_number) {
    for (;;) {
        ssize_t got = read(handle, buffer, static_cast<size_t>(size));
        if (got >= 0) return static_cast<long>(got);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A non-blocking standard input: wait until it has something.
            pollfd ready{handle, POLLIN, 0};
            if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
        }
        *error_number = error_number_of(errno);
        return -1;
    }
}

bool platform_write(int handle, const unsigned char* buffer, long size) {
    while (size > 0) {
        ssize_t put = write(handle, buffer, static_cast<size_t>(size));
        if (put < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A non-blocking output, as another program may leave a
                // shared terminal or pipe: wait until it takes bytes again,
                // so that a slow reader loses nothing.
                pollfd ready{handle, POLLOUT, 0};
                if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return false;
        }
        if (put == 0) return false;
        buffer += put;
        size -= put;
    }
    return true;
}

// Every text passes unchanged: there are no code pages here.
std::uint32_t platform_channel_code_page(int) { return 0; }

std::uint32_t platform_text_code_page() { return 0; }

long platform_convert_text(std::string_view, std::uint32_t, std::uint32_t, char*, long) {
    return -1;
}

void platform_exit(unsigned status) {
    // Statuses are 16-bit codes; the process status has 8 bits. A code
    // that does not fit must still never read as success.
    _exit(status > 255 ? 255 : static_cast<int>(status));
}

void platform_set_process_signals() {
    // A reader that has gone makes the write fail with EPIPE, which the
    // output channel turns into code 101, instead of killing the process.
    // A file that reaches the file-size limit is the same kind of failed
    // write (EFBIG), not a reason to die.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

void platform_set_floating_point_control() { processor::load_program_control(); }

floating_point_fault platform_floating_point_fault() { return processor::fault_of_flags(); }

namespace {

// Reads the start and end of each mapping in /proc/self/maps, in rising
// order, until `take` returns false. Fixed buffers only: the report that
// asks may run with no memory left to allocate, or inside a signal handler.
template <typename take_mapping>
void each_mapping(take_mapping take) {
    int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) return;
    char chunk[512];
    std::uintptr_t bounds[2] = {0, 0};
    int field = 0;  // 0: start, 1: end, 2: the rest of the line
    for (bool going = true; going;) {
        ssize_t got = read(maps, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t at = 0; at < got && going; ++at) {
            char c = chunk[at];
            if (c == '\n') {
                field = 0;
                bounds[0] = bounds[1] = 0;
            } else if (field < 2) {
                int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
                if (digit >= 0) {
                    bounds[field] = bounds[field] * 16 + static_cast<std::uintptr_t>(digit);
                } else if (++field == 2) {
                    going = take(bounds[0], bounds[1]);
                }
            }
        }
    }
    close(maps);
}

}  // namespace

extern "C" void* __libc_stack_end;

void platform_stack_bounds(std::uintptr_t* low, std::uintptr_t* high) {
    // The main thread's stack is the mapping that holds the start of the
    // process's own frames; it may grow down as far as the stack-size limit
    // or the mapping below it allows, whichever comes first. (The same
    // answer as pthread_getattr_np, without the allocations it makes.)
    *low = 0;
    *high = 0;
    auto start = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
    auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::uintptr_t below = 0, mapping_end = 0;
    each_mapping([&](std::uintptr_t from, std::uintptr_t to) {
        if (from <= start && start < to) {
            mapping_end = to;
            return false;
        }
        below = to;
        return true;
    });
    rlimit limit{};
    if (mapping_end == 0 || getrlimit(RLIMIT_STACK, &limit) != 0) return;
    std::uintptr_t top = (start & ~(page - 1)) + page;
    std::uintptr_t size = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur < mapping_end - top
                              ? top - below
                              : (limit.rlim_cur - (mapping_end - top)) & ~(page - 1);
    if (size > top - below) size = top - below;
    *low = top - size;
    *high = top;
}

namespace {

// The frame record of the routine whose frame pointer holds `frame`.
std::uintptr_t* frame_record(std::uintptr_t frame) {
    return reinterpret_cast<std::uintptr_t*>(frame + processor::frame_record_offset());
}

}  // namespace

void* platform_caller_frame(void* own_frame) {
    return reinterpret_cast<void*>(frame_record(reinterpret_cast<std::uintptr_t>(own_frame))[0]);
}

// The chain of saved frame pointers. It trusts no frame pointer that leaves
// the stack or fails to move outward, so a caller built without frame
// pointers ends it.
int platform_call_chain(void* frame, std::uintptr_t* return_addresses, int most) {
    std::uintptr_t low = 0, high = 0;
    platform_stack_bounds(&low, &high);
    if (high == 0) return 0;  // without the stack's bounds no frame pointer is trusted
    auto at = reinterpret_cast<std::uintptr_t>(frame);
    int count = 0;
    while (count < most) {
        auto* slots = frame_record(at);
        auto record = reinterpret_cast<std::uintptr_t>(slots);
        if (at == 0 || at % sizeof(void*) != 0 || record < low || record > high - 2 * sizeof(void*))
            break;
        std::uintptr_t return_address = processor::plain_return_address(slots[1]);
        if (return_address == 0) break;
        return_addresses[count++] = return_address;
        std::uintptr_t next = slots[0];
        if (next <= at) break;
        at = next;
    }
    return count;
}

// The line information takes the addresses of the running program itself.
std::uintptr_t platform_line_information_address(std::uintptr_t address) { return address; }

// The line information is read from the program's own image alone: the
// build renames libbacktrace's one call that lists the loaded images to
// this, which shows it the first of them, the program. A frame in a shared
// library is then its address alone, and a report costs the same whatever
// debug files the machine has: with the C library's installed, reading
// them for the one frame below main took tens of milliseconds.
namespace {
struct image_walk {
    int (*callback)(dl_phdr_info*, size_t, void*);
    void* data;
    int result;
};
}  // namespace

extern "C" int backtrace_own_image_phdr(int (*callback)(dl_phdr_info*, size_t, void*),
                                        void* data) {
    image_walk walk{callback, data, 0};
    dl_iterate_phdr(
        [](dl_phdr_info* image, size_t size, void* pass) {
            auto* walk = static_cast<image_walk*>(pass);
            walk->result = walk->callback(image, size, walk->data);
            return 1;  // the program comes first; the rest are not looked at
        },
        &walk);
    return walk.result;
}

std::uint32_t platform_tick_count() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    std::uint64_t milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(milliseconds);
}

namespace {

void (*trap_reporter)(floating_point_fault fault, std::uintptr_t address, void* frame) = nullptr;

// Every report runs on a stack of its own, the trap handler's alternate
// signal stack: reading the line information goes 5 to 10 KB deeper than
// any dialogue, and a program left with little stack must still report.
alignas(16) unsigned char report_stack[32 * 1024];

bool on_report_stack(const void* at) {
    auto address = reinterpret_cast<std::uintptr_t>(at);
    auto bottom = reinterpret_cast<std::uintptr_t>(report_stack);
    return address >= bottom && address < bottom + sizeof report_stack;
}

// The routine that called the one holding the trapping instruction: the
// return address into it and its frame pointer, as the unwind tables give
// them. The saved frame pointer alone does not tell: a leaf routine that
// needs no stack gets no frame of its own, even with frame pointers kept,
// and then RBP is already its caller's frame.
struct trap_caller {
    std::uintptr_t trap_address;
    bool at_trap;
    bool found;
    std::uintptr_t return_address;
    std::uintptr_t frame;
};

_Unwind_Reason_Code find_trap_caller(_Unwind_Context* context, void* data) {
    auto* caller = static_cast<trap_caller*>(data);
    int before_instruction = 0;
    std::uintptr_t address = _Unwind_GetIPInfo(context, &before_instruction);
    if (caller->at_trap) {
        caller->return_address = address;
        caller->frame = processor::frame_pointer_of(context);
        caller->found = true;
        return _URC_END_OF_STACK;
    }
    // The interrupted routine: its address is the instruction itself.
    if (before_instruction != 0 && address == caller->trap_address) caller->at_trap = true;
    return _URC_NO_REASON;
}

void on_floating_point_trap(int, siginfo_t* info, void* context) {
    if (info->si_code <= 0) {
        // Sent by another process (kill, sigqueue, tgkill): no arithmetic
        // of ours has failed, so there is nothing to report. The signal
        // takes its default action, as it would without this handler; it
        // is delivered as soon as the handler returns.
        signal(SIGFPE, SIG_DFL);
        raise(SIGFPE);
        return;
    }
    auto* machine = &static_cast<ucontext_t*>(context)->uc_mcontext;
    floating_point_fault fault =
        platform_trap_kind(info->si_code, processor::saved_status_flags(*machine));
    // Nothing may trap again until the report runs.
    processor::quiet_the_trap();
    auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    // The error frame is a frame record of our own, as a routine with a
    // frame would have pushed it: its caller's frame, then the return
    // address into that caller. It stays valid, since the report never
    // returns here.
    trap_caller caller{address, false, false, 0, 0};
    _Unwind_Backtrace(find_trap_caller, &caller);
    std::uintptr_t own_record[2] = {caller.frame, caller.return_address};
    std::uintptr_t* record = own_record;
    if (on_report_stack(own_record)) {
        // The frame walk trusts the main thread's stack alone, so the record
        // goes there: below the red zone of the interrupted routine, which
        // never runs again.
        std::uintptr_t low = 0, high = 0;
        platform_stack_bounds(&low, &high);
        auto place = (processor::saved_stack_pointer(*machine) - processor::red_zone -
                      sizeof own_record) &
                     ~std::uintptr_t{15};
        if (place >= low && place + sizeof own_record <= high) {
            record = reinterpret_cast<std::uintptr_t*>(place);
            record[0] = own_record[0];
            record[1] = own_record[1];
        }
    }
    // The frame pointer that leads to the record.
    void* frame = caller.found ? reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(record) -
                                                         processor::frame_record_offset())
                               : reinterpret_cast<void*>(processor::saved_frame_pointer(*machine));
    trap_reporter(fault, address, frame);
}

}  // namespace

floating_point_fault platform_trap_kind(int signal_code, unsigned status_flags) {
    switch (signal_code) {
    case FPE_FLTINV: return floating_point_fault::invalid_operation;
    case FPE_FLTOVF: return floating_point_fault::overflow;
    case FPE_FLTDIV: return floating_point_fault::division_by_zero;
    // Not a floating-point trap at all, but the same signal: an integer
    // division by zero is a division by zero, whatever the SSE flags hold.
    case FPE_INTDIV: return floating_point_fault::division_by_zero;
    default: break;
    }
    return processor::combined_fault(status_flags);
}

void platform_install_trap_handler(void (*reporter)(floating_point_fault fault,
                                                    std::uintptr_t address, void* frame)) {
    trap_reporter = reporter;
    stack_t own_stack{};
    own_stack.ss_sp = report_stack;
    own_stack.ss_size = sizeof report_stack;
    struct sigaction action {};
    action.sa_sigaction = on_floating_point_trap;
    action.sa_flags = SA_SIGINFO | (sigaltstack(&own_stack, nullptr) == 0 ? SA_ONSTACK : 0);
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
    // A parent may hand down a mask that blocks the signal; a trap that
    // arrives blocked kills the process without a word.
    sigset_t trap_signal;
    sigemptyset(&trap_signal);
    sigaddset(&trap_signal, SIGFPE);
    sigprocmask(SIG_UNBLOCK, &trap_signal, nullptr);
}

void platform_run_fatal_stop(void (*report)()) {
    // Nothing in the report may trap, and a signal sent from outside now
    // waits until the process has ended: it neither starts a second report
    // nor changes the exit status of this one.
    processor::load_quiet_control();
    sigset_t trap_signal;
    sigemptyset(&trap_signal);
    sigaddset(&trap_signal, SIGFPE);
    sigprocmask(SIG_BLOCK, &trap_signal, nullptr);
    // A trap handler is on the report stack already.
    if (on_report_stack(&trap_signal)) report();
    // Onto the report stack for good: nothing returns here. The frame
    // pointer starts a new chain, which the report does not walk anyway.
    processor::run_on_stack(report_stack, sizeof report_stack, report);
}

namespace {

// The locale the environment names for numbers, as the C library reads it:
// the first of LC_ALL, LC_NUMERIC and LANG that is set and not empty;
// none when none is.
const char* named_numeric_locale() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* name = std::getenv(variable);
        if (name != nullptr && name[0] != '\0') return name;
    }
    return nullptr;
}

}  // namespace

char platform_decimal_separator() {
    // The C locale, which the environment names as "C" or "POSIX" or by
    // naming none, writes a point: loading it would take longer than the
    // rest of a short dialogue.
    const char* named = named_numeric_locale();
    if (named == nullptr || std::strcmp(named, "C") == 0 || std::strcmp(named, "POSIX") == 0)
        return '.';
    char separator = '.';
    if (std::setlocale(LC_NUMERIC, "") != nullptr) {
        const char* point = std::localeconv()->decimal_point;
        if (point != nullptr && point[0] != '\0' && point[1] == '\0') separator = point[0];
    }
    // No other conversion of the program may ever see the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    return separator;
}
