// The secret number source: a clock-seeded 32-bit Mersenne Twister (a state
// of 624 words) and a draw that maps one output onto 0 .. limit - 1 by
// multiplying and shifting.
//
// One process-wide generator, unguarded: only the program's single thread
// uses it.
#pragma once

#include <cstdint>

constexpr int table_size = 624;
// `position` of a generator whose table was never initialised.
constexpr std::uint32_t never_initialised = table_size + 1;

struct generator_record {
    // The seed for the next initialisation. An initialisation replaces it
    // by its complement, so any later store of another value is noticed.
    std::uint32_t seed;
    // What `seed` held just after the last initialisation.
    std::uint32_t seed_seen;
    std::uint32_t table[table_size];
    // Index of the next word to hand out: 624 when the block is used up,
    // 625 when the table was never initialised.
    std::uint32_t position;
};
extern generator_record secret_source;

// Stores the milliseconds since system start in `seed`; the table is
// rebuilt at the next next_word(), not now.
void seed_from_clock();

// The next output of the generator.
std::uint32_t next_word();

// floor(u * limit / 2^32) for one output u, a negative limit first moved one
// towards zero: 0 .. limit - 1 for a limit of 1 or more. Always takes
// exactly one output.
std::int32_t draw_below(std::int32_t limit);
