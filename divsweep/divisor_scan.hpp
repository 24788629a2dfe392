// The divisor scan of divsweep: every candidate from 2 to N - 1 is tried,
// in increasing order and none skipped, as fast as the processor allows.
#pragma once

#include <cstdint>
#include <span>

// Tries every candidate I from 2 to n - 1. At each I that divides n:
// found := true; smallest := I if smallest is still 0; largest := I.
// `candidate` ends as `for (I = 2; I < n; ++I)` leaves it: n after a scan,
// 2 when n is 2 or less and there is nothing to try. It takes the first
// path of scan_paths() that the processor running the process can run.
void scan_divisors(std::int32_t n, std::int32_t& candidate, std::int32_t& smallest,
                   std::int32_t& largest, bool& found);

// One way of trying the candidates first..last (2 <= first, last < n), by
// the same rule. Each candidate below run_switch_point(n) is tried by a
// vector division (one by one in the portable path); from there on, the
// candidates go by runs of equal quotients n / I, where each remainder is
// one subtraction in a vector lane: 16-bit lanes where the quotient is at
// most `narrow_limit`, 32-bit lanes elsewhere, and only 32-bit lanes when
// `narrow` is false (the tests try both).
using scan_function = void (*)(std::int32_t n, std::int32_t first, std::int32_t last,
                               std::int32_t& smallest, std::int32_t& largest, bool& found,
                               bool narrow);

struct scan_path {
    const char* name;
    scan_function scan;
    // Whether the processor running this process can run the path.
    bool (*usable)();
    std::int32_t narrow_limit;
};

// The paths this build has, fastest first: those of the target processor
// (on x86-64 AVX-512BW, AVX2, then the SSE2 baseline every x86-64
// processor has; on 64-bit ARM NEON), then the portable one, which every
// build has and every processor can run, and the model of the AVX-512BW
// path, for the tests, in every build too.
std::span<const scan_path> scan_paths();

// How many candidates, since the process started, a lane flagged as maybe
// dividing n sent back to be tried again by their exact remainders (one by
// one for a block of 32-bit lanes, all of a 16-bit lane's in a block by
// one division): a real divisor's block, or a false alarm of the 16-bit
// lanes.
std::uint64_t candidates_tried_again();

// The first candidate of n tried by runs (2 or more, past n - 1 when n is
// small): a few times the square root of n.
std::int32_t run_switch_point(std::int32_t n);
