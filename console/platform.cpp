// Linux x86-64 side of the console library: file descriptors, errno
// translation, exit statuses, the floating-point control, the stack bounds
// and the clock.
#include "platform.hpp"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <ucontext.h>
#include <unwind.h>
#include <pthread.h>
#include <poll.h>
#include <unistd.h>
#include <xmmintrin.h>

namespace {

// errno values in the numbering that the result-code table is indexed by.
std::uint32_t error_number_of(int error) {
    switch (error) {
    case EBADF: return 6;
    case EACCES: case EPERM: case EISDIR: return 5;
    case ENOENT: return 2;
    case EMFILE: case ENFILE: return 4;
    case ENOMEM: case ENOBUFS: return 8;
    case EINVAL: return 87;
    case EIO: return 30;
    case EPIPE: case ECONNRESET: return platform_broken_pipe;
    default: return 31;
    }
}

}  // namespace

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

std::string platform_convert_text(std::string_view text, std::uint32_t, std::uint32_t) {
    return std::string(text);
}

void platform_exit(unsigned status) {
    // Statuses are 16-bit codes; the process status has 8 bits. A code
    // that does not fit must still never read as success.
    _exit(status > 255 ? 255 : static_cast<int>(status));
}

void platform_ignore_broken_pipe_signal() {
    // A reader that has gone makes the write fail with EPIPE, which the
    // output channel turns into code 101, instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
}

void platform_set_floating_point_control() {
    // Invalid operation, division by zero and overflow trap; denormal
    // operands, underflow and inexact results do not; round to nearest.
    _mm_setcsr(0x1900);
    unsigned short control_word = 0x1332;
    asm volatile("fnclex\n\tfldcw %0" : : "m"(control_word));
}

void platform_stack_bounds(std::uintptr_t* low, std::uintptr_t* high) {
    *low = 0;
    *high = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    void* base = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &base, &size) == 0) {
        *low = reinterpret_cast<std::uintptr_t>(base);
        *high = *low + size;
    }
    pthread_attr_destroy(&attributes);
}

void* platform_caller_frame(void* own_frame) { return *static_cast<void**>(own_frame); }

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
        if (at == 0 || at % sizeof(void*) != 0 || at < low || at > high - 2 * sizeof(void*))
            break;
        auto* slots = reinterpret_cast<std::uintptr_t*>(at);
        std::uintptr_t return_address = slots[1];
        if (return_address == 0) break;
        return_addresses[count++] = return_address;
        std::uintptr_t next = slots[0];
        if (next <= at) break;
        at = next;
    }
    return count;
}

std::uint32_t platform_tick_count() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    std::uint64_t milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(milliseconds);
}

namespace {

void (*trap_reporter)(std::uint16_t code, std::uintptr_t address, void* frame) = nullptr;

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
        caller->frame = _Unwind_GetGR(context, 6);  // RBP
        caller->found = true;
        return _URC_END_OF_STACK;
    }
    // The interrupted routine: its address is the instruction itself.
    if (before_instruction != 0 && address == caller->trap_address) caller->at_trap = true;
    return _URC_NO_REASON;
}

void on_floating_point_trap(int, siginfo_t* info, void* context) {
    auto* machine = &static_cast<ucontext_t*>(context)->uc_mcontext;
    std::uint16_t code = platform_trap_code(
        info->si_code, machine->fpregs != nullptr ? machine->fpregs->mxcsr : 0);
    // The report itself must not trap again.
    _mm_setcsr(0x1F80);
    auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    // The error frame is a frame record of our own, as a routine with a
    // frame would have pushed it: its caller's frame, then the return
    // address into that caller. It stays valid, since the report never
    // returns here.
    trap_caller caller{address, false, false, 0, 0};
    _Unwind_Backtrace(find_trap_caller, &caller);
    std::uintptr_t record[2] = {caller.frame, caller.return_address};
    void* frame = caller.found ? static_cast<void*>(record)
                               : reinterpret_cast<void*>(machine->gregs[REG_RBP]);
    trap_reporter(code, address, frame);
}

}  // namespace

std::uint16_t platform_trap_code(int signal_code, unsigned status_flags) {
    switch (signal_code) {
    case FPE_FLTINV: return 207;
    case FPE_FLTOVF: return 205;
    case FPE_FLTDIV: return 200;
    // Not a floating-point trap at all, but the same signal: an integer
    // division by zero is a division by zero, whatever the SSE flags hold.
    case FPE_INTDIV: return 200;
    default: break;
    }
    return platform_combined_fault_code(status_flags);
}

void platform_install_trap_handler(void (*reporter)(std::uint16_t code, std::uintptr_t address,
                                                    void* frame)) {
    trap_reporter = reporter;
    struct sigaction action {};
    action.sa_sigaction = on_floating_point_trap;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
}

#include <clocale>

char platform_decimal_separator() {
    char separator = '.';
    if (std::setlocale(LC_NUMERIC, "") != nullptr) {
        const char* point = std::localeconv()->decimal_point;
        if (point != nullptr && point[0] != '\0' && point[1] == '\0') separator = point[0];
    }
    // No other conversion of the program may ever see the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    return separator;
}
