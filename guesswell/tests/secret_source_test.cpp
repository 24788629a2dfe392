// The generator against the standard library's 32-bit Mersenne Twister as
// an independent reference, and the draw against the definition of its
// floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "boot_clock.hpp"
#include "secret_source.hpp"

namespace {

class secret_source_test : public ::testing::Test {
protected:
    // The state of a program that has just started.
    void SetUp() override { secret_source = {0, 0, {}, never_initialised}; }

    // The store seed_from_clock makes, with a chosen reading.
    static void store_seed(std::uint32_t reading) { secret_source.seed = reading; }
};

TEST_F(secret_source_test, follows_the_reference_over_several_blocks) {
    std::vector<std::uint32_t> seeds = {0, 1, 5489, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    std::mt19937_64 picker(20261222);
    for (int n = 0; n < 24; ++n) seeds.push_back(static_cast<std::uint32_t>(picker()));
    for (std::uint32_t seed : seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        SetUp();
        store_seed(seed);
        std::mt19937 reference(seed);
        for (int n = 0; n < 3 * table_size + 7; ++n) ASSERT_EQ(next_word(), reference()) << "word " << n;
    }
}

TEST_F(secret_source_test, the_published_words_of_5489) {
    store_seed(5489);
    EXPECT_EQ(next_word(), 3499211612u);
    std::uint32_t word = 0;
    for (int n = 2; n <= 10000; ++n) word = next_word();
    EXPECT_EQ(word, 4123659995u);
}

TEST_F(secret_source_test, the_secret_of_a_clock_reading) {
    struct reading_case {
        std::uint32_t reading;
        std::uint32_t first_word;
        std::int32_t secret;
    };
    const reading_case cases[] = {{5489, 3499211612u, 82}, {0, 2357136044u, 55}, {1, 1791095845u, 42}};
    for (const reading_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reading " << c.reading);
        SetUp();
        store_seed(c.reading);
        EXPECT_EQ(next_word(), c.first_word);
        SetUp();
        store_seed(c.reading);
        EXPECT_EQ(draw_below(100) + 1, c.secret);
    }
}

TEST_F(secret_source_test, a_draw_with_no_seeding_behaves_as_the_seed_0) {
    std::mt19937 reference(0);
    EXPECT_EQ(next_word(), 2357136044u);
    reference();
    for (int n = 1; n < 2 * table_size; ++n) ASSERT_EQ(next_word(), reference()) << "word " << n;
}

TEST_F(secret_source_test, each_draw_is_the_floor_of_one_word_times_the_limit) {
    const std::int32_t limits[] = {1, 0, -1, -5, 2, 100, 2147483647, -2147483647 - 1};
    for (std::int32_t limit : limits) {
        SCOPED_TRACE(testing::Message() << "limit " << limit);
        SetUp();
        store_seed(5489);
        std::mt19937 reference(5489);
        // A negative limit is first moved one towards zero.
        const __int128 scale = limit < 0 ? limit + 1 : limit;
        const __int128 two_to_32 = static_cast<__int128>(1) << 32;
        std::vector<bool> drawn(100, false);
        for (int n = 0; n < 2000; ++n) {
            const __int128 u = reference();
            const __int128 k = draw_below(limit);
            // k = floor(u * scale / 2^32)
            ASSERT_LE(k * two_to_32, u * scale) << "draw " << n;
            ASSERT_LT(u * scale, (k + 1) * two_to_32) << "draw " << n;
            // 0 .. limit - 1 for a limit of 1 or more, limit + 1 .. 0 below -1.
            ASSERT_GE(k, std::min<__int128>(0, scale)) << "draw " << n;
            ASSERT_LE(k, std::max<__int128>(0, scale - 1)) << "draw " << n;
            if (limit == 100) drawn[static_cast<std::size_t>(k)] = true;
        }
        // One word per draw, whatever the limit.
        EXPECT_EQ(next_word(), reference());
        if (limit == 100) {
            for (int k = 0; k < 100; ++k) EXPECT_TRUE(drawn[k]) << k << " never drawn";
        }
    }
}

TEST_F(secret_source_test, a_store_is_noticed_unless_it_is_the_current_complement) {
    const std::uint32_t reading = 1234567;
    store_seed(reading);
    std::mt19937 reference(reading);
    for (int n = 0; n < 300; ++n) ASSERT_EQ(next_word(), reference());
    EXPECT_EQ(secret_source.seed, ~reading);
    EXPECT_EQ(secret_source.seed_seen, ~reading);

    // The very value seed holds: unnoticed, the sequence goes on across the
    // end of the block.
    store_seed(~reading);
    for (int n = 0; n < 700; ++n) ASSERT_EQ(next_word(), reference()) << "word " << n;

    // The same reading again is a change: the sequence starts again.
    store_seed(reading);
    reference.seed(reading);
    for (int n = 0; n < 700; ++n) ASSERT_EQ(next_word(), reference()) << "word " << n;

    // And so is any other value, also in the middle of a block.
    store_seed(42);
    reference.seed(42);
    for (int n = 0; n < 10; ++n) ASSERT_EQ(next_word(), reference()) << "word " << n;
}

TEST_F(secret_source_test, seed_from_clock_only_stores_the_boot_milliseconds) {
    store_seed(5489);
    next_word();
    const generator_record before_seeding = secret_source;

    std::uint32_t before = boot_milliseconds();
    seed_from_clock();
    std::uint32_t after = boot_milliseconds();
    std::uint32_t reading = secret_source.seed;
    EXPECT_LE(reading - before, after - before) << "reading " << reading;  // modulo 2^32

    EXPECT_EQ(secret_source.seed_seen, before_seeding.seed_seen);
    EXPECT_EQ(secret_source.position, before_seeding.position);
    EXPECT_EQ(std::memcmp(secret_source.table, before_seeding.table, sizeof secret_source.table), 0);

    // The table is rebuilt from the reading at the next word.
    std::mt19937 reference(reading);
    EXPECT_EQ(next_word(), reference());
}

}  // namespace
