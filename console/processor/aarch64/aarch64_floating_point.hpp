// The floating-point control of the 64-bit ARM processor: the values the
// programs run with and the report runs with, how they are loaded, and what
// the cumulative status flags of FPSR name.
//
// The architecture makes the trap enables optional, and most cores (the
// Cortex-A72 and A76 of the classroom boards among them) and the emulator
// the tests run under implement none: the enable bits then read back as 0,
// and a faulting operation only sets its cumulative flag. So the enables
// are set, read back once at start-up, and where they did not stick the
// program tests the flags after each floating-point step that can fault.
#pragma once

#include <cstdint>

#include "fault_order.hpp"
#include "platform.hpp"

namespace aarch64_floating_point {

// FPCR: round to nearest (RMode 0), no flush to zero, default NaN off, and
// the trap enables of invalid operation (IOE, bit 8), division by zero
// (DZE, bit 9) and overflow (OFE, bit 10); underflow, inexact and input
// denormal do not trap.
constexpr std::uint64_t program_control = 0x700;
constexpr std::uint64_t trap_enables = 0x700;
// Nothing traps, for the report.
constexpr std::uint64_t quiet_control = 0;

// FPSR's cumulative flags of the kinds that fault under the programs'
// control: invalid operation (IOC), division by zero (DZC), overflow (OFC).
// Underflow (UFC, bit 3), inexact (IXC, bit 4) and input denormal (IDC,
// bit 7) are set by ordinary arithmetic and name nothing.
constexpr fault_flag_bits fault_flags = {0x01, 0x02, 0x04};

inline void load_control(std::uint64_t control) {
    asm volatile("msr fpcr, %0\n\tisb" : : "r"(control) : "memory");
}

inline std::uint64_t read_control() {
    std::uint64_t control;
    asm volatile("mrs %0, fpcr" : "=r"(control) : : "memory");
    return control;
}

inline unsigned read_status() {
    std::uint64_t status;
    asm volatile("mrs %0, fpsr" : "=r"(status) : : "memory");
    return static_cast<unsigned>(status);
}

inline void clear_status() { asm volatile("msr fpsr, xzr" : : : "memory"); }

}  // namespace aarch64_floating_point
