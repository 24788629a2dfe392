// The clock the secret is seeded from, read by the tests themselves: the
// milliseconds since boot, low 32 bits.
#pragma once

#include <time.h>

#include <cstdint>

inline std::uint32_t boot_milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}
