// Any other processor: in memory. The portable vectors may have no register
// of their own, and GCC 12 for RISC-V hands an empty asm only part of a
// 16-byte vector held in general registers ("+g"), so that the scan misses
// divisors.
#pragma once

#define IN_VECTOR_REGISTER "+m"
