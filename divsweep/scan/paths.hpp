// Each path of the scan, in a file of its own: portable.cpp in every
// build, the others in the folder of their processor (x86_64/, aarch64/),
// built only for it. The processor's paths.cpp chooses the path the
// program takes and lists the paths of its build (scan_paths), fastest
// first. A path for another instruction set is one more file there, its
// function here, its row in that list and its place in that choice.
#pragma once

#include <cstdint>

// The candidates first..last on the fastest path the processor running
// the process can run (the processor's paths.cpp).
void scan_by_fastest_path(std::int32_t n, std::int32_t first, std::int32_t last,
                          std::int32_t& smallest, std::int32_t& largest, bool& found);

// Any processor: integer remainders one by one below the switch point, the
// runs in the compiler's generic vectors, as many lanes as the x86
// baseline. What scan_divisors takes where the processor has no path of
// its own.
void scan_candidates_portable(std::int32_t n, std::int32_t first, std::int32_t last,
                              std::int32_t& smallest, std::int32_t& largest, bool& found,
                              bool narrow);

// Any processor, for the tests (portable.cpp): the runs of the AVX-512BW
// path, 256 candidates per step in 16-bit lanes for quotients up to 255,
// 128 per step in 32-bit lanes, in blocks of as many steps and with the
// same alarms, in the build's own vectors; below the switch point, the
// portable path's remainders.
void scan_candidates_avx512bw_model(std::int32_t n, std::int32_t first, std::int32_t last,
                                    std::int32_t& smallest, std::int32_t& largest, bool& found,
                                    bool narrow);

// x86-64, AVX-512BW (x86_64/avx512.cpp): 256 candidates per step in 16-bit
// lanes for quotients up to 255, 128 per step in 32-bit lanes.
void scan_candidates_avx512(std::int32_t n, std::int32_t first, std::int32_t last,
                            std::int32_t& smallest, std::int32_t& largest, bool& found,
                            bool narrow);
bool avx512_usable();

// x86-64, AVX2 (x86_64/avx2.cpp): 128 candidates per step in 16-bit lanes
// for quotients up to 511, 64 per step in 32-bit lanes.
void scan_candidates_avx2(std::int32_t n, std::int32_t first, std::int32_t last,
                          std::int32_t& smallest, std::int32_t& largest, bool& found,
                          bool narrow);
bool avx2_usable();

// Every x86-64 processor, SSE2 (x86_64/sse2.cpp): 64 candidates per step
// in 16-bit lanes for quotients up to 1023, 32 per step in 32-bit lanes.
void scan_candidates_baseline(std::int32_t n, std::int32_t first, std::int32_t last,
                              std::int32_t& smallest, std::int32_t& largest, bool& found,
                              bool narrow);

// Every 64-bit ARM processor, NEON (aarch64/neon.cpp): 64 candidates per
// step in 16-bit lanes for quotients up to 1023, 32 per step in 32-bit
// lanes.
void scan_candidates_neon(std::int32_t n, std::int32_t first, std::int32_t last,
                          std::int32_t& smallest, std::int32_t& largest, bool& found,
                          bool narrow);
