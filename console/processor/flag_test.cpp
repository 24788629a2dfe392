// check_fp where the processor may not trap the faults under the
// programs' control: the test of the flags after each step.
#include "console_internal.hpp"
#include "platform.hpp"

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
