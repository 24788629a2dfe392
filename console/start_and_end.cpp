// Start-up, the check, the fatal stop and the normal end.
#include "console_internal.hpp"
#include "platform.hpp"

error_record fatal_error = {0, 0, nullptr, false};

void start_console() {
    standard_input = {0, {}, 0, 0};
    standard_output = {1, {}, 0};
    standard_error = {2, {}, 0};
    io_result = 0;
    entry_met_end = false;
    platform_bind_standard_handles();
    platform_set_process_signals();
    platform_set_floating_point_control();
    platform_install_trap_handler(
        [](floating_point_fault fault, std::uintptr_t address, void* frame) {
            fatal_stop(fault_code(fault), address, frame, true);
        });
}

// Kept out of line and never tail-called (the build forbids sibling calls):
// its return address is the place in the program where the failure shows.
__attribute__((noinline)) void check_io() {
    if (io_result == 0) return;
    std::uint16_t code = io_result;
    io_result = 0;
    void* caller_frame = platform_caller_frame(__builtin_frame_address(0));
    fatal_stop(code, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)),
               caller_frame);
}

#if defined(__aarch64__)
namespace {

// The fault the flags show ends the run as a trap there would have, but at
// the place of the check: the return address into the step's routine, and
// that routine's frame. Kept out of line, as check_io is, and reached only
// from the two checks, whose frame it is given.
[[noreturn]] __attribute__((noinline)) void stop_on_flags(floating_point_fault fault,
                                                          void* check_frame,
                                                          std::uintptr_t return_address) {
    fatal_stop(fault_code(fault), return_address, platform_caller_frame(check_frame));
}

}  // namespace

__attribute__((noinline)) double check_fp(double result) {
    floating_point_fault fault = platform_floating_point_fault();
    if (fault != floating_point_fault::none)
        stop_on_flags(fault, __builtin_frame_address(0),
                      reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
    return result;
}

__attribute__((noinline)) bool check_fp(bool result) {
    floating_point_fault fault = platform_floating_point_fault();
    if (fault != floating_point_fault::none)
        stop_on_flags(fault, __builtin_frame_address(0),
                      reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
    return result;
}
#endif

void fatal_stop(std::uint16_t code, std::uintptr_t address, void* frame, bool at_trap) {
    fatal_error = {code, address, frame, at_trap};
    io_result = 0;
    platform_run_fatal_stop(write_report);
}

void normal_end() {
    hand_over(standard_output);
    hand_over(standard_error);
    platform_exit(0);
}
