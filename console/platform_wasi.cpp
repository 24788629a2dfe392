// The page's side of the console library (wasm32-wasi): the module runs in
// a Web Worker under the page's host (web/host.js), which serves the WASI
// calls on descriptors 0, 1 and 2 and a few calls of its own
// (processor/wasm32/host.hpp). A read blocks until the page has a line; a
// write is never short and never fails; the exit status goes to the page
// whole. There are no signals, no code pages, no floating-point control
// (the steps decide their faults themselves) and no return addresses: the
// places of a report are code offsets from the engine's stack, and the
// host's line table names them.
#include "platform.hpp"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "backtrace.h"
#include "host.hpp"
#include "posix_error_number.hpp"

__attribute__((noinline)) void take_call_places(int skip, call_places& places) {
    // The host counts from the frame that calls it, this one: one more.
    places.count = host_stack(skip + 1, places.offsets, 24);
}

void platform_bind_standard_handles() {}

long platform_read(int handle, unsigned char* buffer, long size,
                   std::uint32_t* error_number) {
    for (;;) {
        ssize_t got = read(handle, buffer, static_cast<size_t>(size));
        if (got >= 0) return static_cast<long>(got);
        if (errno == EINTR || errno == EAGAIN) continue;
        *error_number = error_number_of(errno);
        return -1;
    }
}

bool platform_write(int handle, const unsigned char* buffer, long size) {
    while (size > 0) {
        ssize_t put = write(handle, buffer, static_cast<size_t>(size));
        if (put < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        buffer += put;
        size -= put;
    }
    return true;
}

std::uint32_t platform_channel_code_page(int) { return 0; }
std::uint32_t platform_text_code_page() { return 0; }
long platform_convert_text(std::string_view, std::uint32_t, std::uint32_t, char*, long) {
    return -1;
}

// The page shows the status whole: WASI's exit status is 32 bits.
void platform_exit(unsigned status) { _Exit(static_cast<int>(status)); }

void platform_set_process_signals() {}
// WebAssembly rounds to nearest and keeps no control.
void platform_set_floating_point_control() {}

void platform_run_fatal_stop(void (*report)()) {
    floating_point_steps_quiet = true;
    report();
    __builtin_unreachable();
}

// The engine keeps the stack of calls to itself: no bounds to give.
void platform_stack_bounds(std::uintptr_t* low, std::uintptr_t* high) {
    *low = 0;
    *high = 0;
}

// A frame here is the places of the calls from the routine outward, as the
// engine's stack gave them: the routine's own first, then its callers'.
// Called by check_io: this routine, check_io, then the routine that checked.
__attribute__((noinline)) void* platform_caller_frame(void*) {
    static call_places places;
    take_call_places(2, places);
    return &places;
}

// check_io's return address (return_address.hpp): this frame and check_io's
// are counted, and the place after them is the call in the routine that
// checked.
__attribute__((noinline)) std::uintptr_t platform_own_return_address() {
    call_places places;
    take_call_places(2, places);
    return places.count > 0 ? places.offsets[0] + 1 : 0;
}

int platform_call_chain(void* frame, std::uintptr_t* return_addresses, int most) {
    if (frame == nullptr) return 0;
    const auto& places = *static_cast<const call_places*>(frame);
    int count = 0;
    for (int at = 1; at < places.count && count < most; ++at)
        return_addresses[count++] = places.offsets[at] + 1;
    return count;
}

// Code offsets are what the line table knows.
std::uintptr_t platform_line_information_address(std::uintptr_t address) { return address; }

// The browser has no count since the system's start: the tick counter is
// the milliseconds of its clock since 1970, kept to their low 32 bits.
std::uint32_t platform_tick_count() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                 static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
    return static_cast<std::uint32_t>(milliseconds);
}

// Nothing traps here; the steps stop the run themselves.
floating_point_fault platform_trap_kind(int, unsigned) {
    return floating_point_fault::invalid_operation;
}
floating_point_fault platform_floating_point_fault() { return floating_point_fault::none; }
void platform_install_trap_handler(void (*)(floating_point_fault, std::uintptr_t, void*)) {}

char platform_decimal_separator() {
    int separator = host_decimal_separator();
    return separator > 32 && separator < 127 ? static_cast<char>(separator) : '.';
}

// The line table, as the report's frame lines ask for it. The names and the
// file stay in these buffers until the line is written.
namespace {
char routine_name[128];
char file_name[128];
}  // namespace

backtrace_state* backtrace_create_state(const char*, int, backtrace_error_callback, void*) {
    static int host_table;
    return reinterpret_cast<backtrace_state*>(&host_table);
}

int backtrace_pcinfo(backtrace_state*, std::uintptr_t pc, backtrace_full_callback callback,
                     backtrace_error_callback, void* data) {
    int line = 0;
    if (host_locate(static_cast<std::uint32_t>(pc), routine_name, sizeof routine_name, file_name,
                    sizeof file_name, &line) == 0)
        return 0;
    return callback(data, pc, file_name[0] != '\0' ? file_name : nullptr, line,
                    routine_name[0] != '\0' ? routine_name : nullptr);
}

// The host's table names each routine plainly already, so the frame lines
// never demangle a name here; the C++ library's demangler, which would be
// most of a module, stays out of it.
namespace __cxxabiv1 {
extern "C" char* __cxa_demangle(const char*, char*, std::size_t*, int* status) {
    if (status != nullptr) *status = -2;
    return nullptr;
}
}  // namespace __cxxabiv1
