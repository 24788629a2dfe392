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
    fatal_stop(code, platform_own_return_address(),
               caller_frame);
}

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
