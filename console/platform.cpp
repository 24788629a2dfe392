// Linux x86-64 side of the console library: file descriptors, errno
// translation, exit statuses, the floating-point control, the stack bounds
// and the clock.
#include "platform.hpp"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <ucontext.h>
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

std::uint32_t platform_tick_count() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    std::uint64_t milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(milliseconds);
}

namespace {

void (*trap_reporter)(std::uint16_t code, std::uintptr_t address, void* frame) = nullptr;

// The kind of a combined fault comes from the SSE status flags, tested
// from invalid operation to inexact result.
std::uint16_t code_from_status_flags(unsigned mxcsr) {
    if (mxcsr & 0x01) return 207;  // invalid operation
    if (mxcsr & 0x02) return 206;  // denormal operand
    if (mxcsr & 0x04) return 200;  // division by zero
    if (mxcsr & 0x08) return 205;  // overflow
    if (mxcsr & 0x10) return 206;  // underflow
    if (mxcsr & 0x20) return 207;  // inexact result
    return 207;
}

void on_floating_point_trap(int, siginfo_t* info, void* context) {
    auto* machine = &static_cast<ucontext_t*>(context)->uc_mcontext;
    std::uint16_t code;
    switch (info->si_code) {
    case FPE_FLTINV: code = 207; break;
    case FPE_FLTOVF: code = 205; break;
    case FPE_FLTDIV: code = 200; break;
    default:
        code = code_from_status_flags(machine->fpregs != nullptr ? machine->fpregs->mxcsr : 0);
        break;
    }
    // The report itself must not trap again.
    _mm_setcsr(0x1F80);
    trap_reporter(code, reinterpret_cast<std::uintptr_t>(info->si_addr),
                  reinterpret_cast<void*>(machine->gregs[REG_RBP]));
}

}  // namespace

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
