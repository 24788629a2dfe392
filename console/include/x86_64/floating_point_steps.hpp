// check_fp on x86-64, where the floating-point control traps every fault
// at the faulting instruction: no call at all, only a barrier that keeps
// the step, with that instruction, ahead of what follows it and so on the
// step's own line.
#pragma once

inline double check_fp(double result) {
    asm volatile("" : "+x"(result) : : "memory");
    return result;
}
inline bool check_fp(bool result) {
    asm volatile("" : "+r"(result) : : "memory");
    return result;
}
