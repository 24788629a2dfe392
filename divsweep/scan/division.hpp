// The division below the switch point, shared by the paths whose processor
// divides doubles in vectors (x86_64/avx2.cpp, x86_64/sse2.cpp,
// aarch64/neon.cpp): each candidate's remainder of n in a step of
// block_size candidates.
//
// Below the switch point, one double-precision division per candidate,
// n / I, whose result is a whole number exactly when I divides n:
// - n and I are below 2^31 in magnitude, so both are exact doubles.
// - When I divides n, the true quotient is a whole number below 2^31, an
//   exact double, so the correctly rounded division gives it exactly.
// - When it does not, the true quotient lies at least 1/I away from every
//   whole number, while rounding moves it by at most half an ulp, which is
//   at most |n / I| * 2^-53 < 1/I because |n| < 2^53. The rounded result
//   stays strictly between the same two whole numbers.
// So "n / I equals its truncation" is exactly "n mod I = 0".
//
// No lane may raise an invalid operation, a division by zero or an
// overflow (kernels.hpp tells why). Every lane of the division path, the
// ones past the last candidate included, divides by a candidate of 2 or
// more; quotients are finite and at most |n| / 2; the truncation is done
// with exceptions suppressed, or by a conversion whose operand fits in 32
// bits, or by a rounding that signals nothing for a finite operand;
// equality is a quiet compare. Each path's file says how its operations
// keep to that.
#pragma once

#include <cstdint>

namespace {

// Candidates divided per step, one bit each in a step's mask.
constexpr int block_size = 16;

// The lanes of the block starting at `base` that are candidates (at most
// `last`); the others are still divided, by values beyond `last`, but
// never counted.
unsigned lanes_up_to(std::int64_t last, std::int64_t base) {
    std::int64_t remaining = last - base + 1;
    return remaining >= block_size ? (1u << block_size) - 1 : (1u << remaining) - 1;
}

// The divisors of one block, lowest bit first.
void take_divisors(std::int64_t base, unsigned divides, std::int32_t& smallest,
                   std::int32_t& largest, bool& found) {
    found = true;
    if (smallest == 0) smallest = static_cast<std::int32_t>(base + __builtin_ctz(divides));
    largest = static_cast<std::int32_t>(base + 31 - __builtin_clz(divides));
}

}  // namespace
