// x86-64: the time-stamp counter, which ticks at a steady rate whatever the
// core's clock does.
#pragma once

#include <x86intrin.h>

#include <cstdint>

constexpr bool has_time_stamp = true;
inline std::uint64_t time_stamp() { return __rdtsc(); }
