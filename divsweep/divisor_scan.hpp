// The divisor scan of divsweep: every candidate from 2 to N - 1 is tried,
// in increasing order and none skipped, as fast as the processor allows.
#pragma once

#include <cstdint>

// Tries every candidate I from 2 to n - 1. At each I that divides n:
// found := true; smallest := I if smallest is still 0; largest := I.
// `candidate` ends as `for (I = 2; I < n; ++I)` leaves it: n after a scan,
// 2 when n is 2 or less and there is nothing to try.
void scan_divisors(std::int32_t n, std::int32_t& candidate, std::int32_t& smallest,
                   std::int32_t& largest, bool& found);

// The two ways of trying the candidates first..last (2 <= first, last < n),
// by the same rule; scan_divisors takes the faster one the processor has.
// Four candidates per instruction; needs AVX2.
void scan_candidates_avx2(std::int32_t n, std::int32_t first, std::int32_t last,
                          std::int32_t& smallest, std::int32_t& largest, bool& found);
// Two candidates per instruction, on every x86-64 processor.
void scan_candidates_baseline(std::int32_t n, std::int32_t first, std::int32_t last,
                              std::int32_t& smallest, std::int32_t& largest, bool& found);

bool avx2_usable();
