// Any other processor: no time-stamp counter is read; the scan's time is
// told in nanoseconds instead.
#pragma once

#include <cstdint>

constexpr bool has_time_stamp = false;
inline std::uint64_t time_stamp() { return 0; }
