// The floating-point steps of the page's modules. WebAssembly computes
// every step with the default results of IEEE 754 and keeps no flags, so
// the build (tools/wasm-compile) makes each step on doubles a call here,
// which decides its fault from its values, as the steps come:
// - a NaN from operands that are not NaN: invalid operation;
// - an infinity from finite operands: division by zero when the step is a
//   division by 0, otherwise overflow;
// - an ordered comparison (< <= > >=) with a NaN: invalid operation.
// A fault stops the run at the step's own place, the call of the step in
// its routine, as a trap would at the faulting instruction.
#include <cmath>

#include "console_internal.hpp"
#include "host.hpp"

bool floating_point_steps_quiet = false;

namespace {

// Kept out of line, as each step is: the step's routine is then the third
// frame on the engine's stack, after this one and the step's.
[[noreturn]] __attribute__((noinline)) void stop_at_step(floating_point_fault fault) {
    static call_places places;
    take_call_places(2, places);
    std::uintptr_t place = places.count > 0 ? places.offsets[0] : 0;
    fatal_stop(fault_code(fault), place, &places, true);
}

__attribute__((always_inline)) inline double computed(double result, double a, double b, bool division) {
    if (floating_point_steps_quiet) return result;
    if (std::isnan(result) && !std::isnan(a) && !std::isnan(b))
        stop_at_step(floating_point_fault::invalid_operation);
    if (std::isinf(result) && std::isfinite(a) && std::isfinite(b))
        stop_at_step(division && b == 0 ? floating_point_fault::division_by_zero
                                        : floating_point_fault::overflow);
    return result;
}

__attribute__((always_inline)) inline bool compared(bool result, double a, double b) {
    if (!floating_point_steps_quiet && (std::isnan(a) || std::isnan(b)))
        stop_at_step(floating_point_fault::invalid_operation);
    return result;
}

}  // namespace

extern "C" {

__attribute__((noinline)) double wasm_step_add(double a, double b) {
    return computed(a + b, a, b, false);
}
__attribute__((noinline)) double wasm_step_subtract(double a, double b) {
    return computed(a - b, a, b, false);
}
__attribute__((noinline)) double wasm_step_multiply(double a, double b) {
    return computed(a * b, a, b, false);
}
__attribute__((noinline)) double wasm_step_divide(double a, double b) {
    return computed(a / b, a, b, true);
}
__attribute__((noinline)) double wasm_step_square_root(double a) {
    return computed(std::sqrt(a), a, a, false);
}
__attribute__((noinline)) bool wasm_step_less(double a, double b) {
    return compared(a < b, a, b);
}
__attribute__((noinline)) bool wasm_step_less_or_equal(double a, double b) {
    return compared(a <= b, a, b);
}
__attribute__((noinline)) bool wasm_step_greater(double a, double b) {
    return compared(a > b, a, b);
}
__attribute__((noinline)) bool wasm_step_greater_or_equal(double a, double b) {
    return compared(a >= b, a, b);
}

}  // extern "C"
