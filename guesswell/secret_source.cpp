// The generator step by step: initialisation from a 32-bit seed, the block
// regeneration and the tempering of each word handed out.
#include "secret_source.hpp"

#include "console.hpp"

generator_record secret_source = {0, 0, {}, never_initialised};

namespace {

constexpr int middle_offset = 397;

void initialise_table(std::uint32_t s) {
    secret_source.table[0] = s;
    for (int k = 1; k < table_size; k += 1) {
        std::uint32_t previous = secret_source.table[k - 1];
        secret_source.table[k] =
            1812433253u * (previous ^ (previous >> 30)) + static_cast<std::uint32_t>(k);
    }
}

// In place and in increasing order: later words are computed from the words
// already renewed.
void regenerate_table() {
    std::uint32_t* table = secret_source.table;
    for (int k = 0; k < table_size; k += 1) {
        std::uint32_t y = (table[k] & 0x80000000u) | (table[(k + 1) % table_size] & 0x7FFFFFFFu);
        table[k] = table[(k + middle_offset) % table_size] ^ (y >> 1) ^
                   ((y & 1u) != 0 ? 0x9908B0DFu : 0u);
    }
}

}  // namespace

void seed_from_clock() { secret_source.seed = tick_count(); }

std::uint32_t next_word() {
    std::uint32_t i = secret_source.position;
    secret_source.position += 1;
    if (secret_source.seed != secret_source.seed_seen || i >= never_initialised) {
        initialise_table(secret_source.seed);
        secret_source.seed = ~secret_source.seed;
        secret_source.seed_seen = secret_source.seed;
        i = table_size;
    }
    if (i == table_size) {
        regenerate_table();
        i = 0;
        secret_source.position = 1;
    }
    std::uint32_t y = secret_source.table[i];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

std::int32_t draw_below(std::int32_t limit) {
    if (limit < 0) limit += 1;
    std::uint32_t u = next_word();
    // The product fits in 64 bits with its sign; the shift of a negative
    // product rounds towards minus infinity.
    std::int64_t product = static_cast<std::int64_t>(u) * limit;
    return static_cast<std::int32_t>(product >> 32);
}
