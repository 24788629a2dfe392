// The input operations and the integer entry on real descriptors.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <string>
#include <vector>

#include "console_internal.hpp"
#include "input_fixture.hpp"

namespace {

class console_input : public input_fixture {
protected:
    // The entry, then the skip_line every program makes after it.
    std::int64_t entry() {
        std::int64_t value = read_integer();
        EXPECT_EQ(io_result, 0);
        skip_line();
        EXPECT_EQ(io_result, 0);
        return value;
    }
};

struct integer_case {
    const char* token;
    bool valid;
    std::int64_t value;
};

const integer_case integer_cases[] = {
    {"42", true, 42},
    {"+7", true, 7},
    {"007", true, 7},
    {"-0", true, 0},
    {"0", true, 0},
    {"$1F", true, 31},
    {"x1F", true, 31},
    {"X1F", true, 31},
    {"0x1F", true, 31},
    {"0X1f", true, 31},
    {"$ff", true, 255},
    {"%101", true, 5},
    {"&17", true, 15},
    {"-$10", true, -16},
    {"+%1", true, 1},
    {"-&7", true, -7},
    {"0x0", true, 0},
    {"00x1", false, 0},
    {"9223372036854775807", true, INT64_MAX},
    {"+9223372036854775807", true, INT64_MAX},
    {"-9223372036854775808", true, INT64_MIN},
    {"00000000000000000000009223372036854775807", true, INT64_MAX},
    {"9223372036854775808", false, 0},
    {"-9223372036854775809", false, 0},
    {"18446744073709551616", false, 0},
    {"$FFFFFFFFFFFFFFFF", true, -1},
    {"$8000000000000000", true, INT64_MIN},
    {"-$FFFFFFFFFFFFFFFF", true, 1},
    {"$10000000000000000", false, 0},
    {"%1111111111111111111111111111111111111111111111111111111111111111", true, -1},
    {"%10000000000000000000000000000000000000000000000000000000000000000", false, 0},
    {"&1777777777777777777777", true, -1},
    {"&2000000000000000000000", false, 0},
    {"12abc", false, 0},
    {"1F", false, 0},
    {"1.5", false, 0},
    {"2,5", false, 0},
    {"1e3", false, 0},
    {"%102", false, 0},
    {"&8", false, 0},
    {"0x", false, 0},
    {"$", false, 0},
    {"%", false, 0},
    {"+", false, 0},
    {"-", false, 0},
    {"+-5", false, 0},
    {"--5", false, 0},
    {"$-5", false, 0},
    {"$$5", false, 0},
    {"$G", false, 0},
    {"1-", false, 0},
    {"\xc3\xa9", false, 0},
    {"5\x80", false, 0},
};

TEST_F(console_input, integer_form) {
    for (const integer_case& c : integer_cases) {
        SCOPED_TRACE(c.token);
        feed(std::string(c.token) + "\n");
        std::int64_t value = read_integer();
        EXPECT_EQ(io_result, c.valid ? 0 : 106);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(console_input, entries_are_stored_in_32_bits_by_their_low_bits) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"4294967296", 0},        {"4294967338", 42}, {"2147483648", -2147483648},
        {"3000000000", -1294967296}, {"-2147483648", -2147483648}, {"-2147483649", 2147483647},
    };
    for (auto [token, stored] : cases) {
        SCOPED_TRACE(token);
        feed(std::string(token) + "\n");
        EXPECT_EQ(static_cast<std::int32_t>(entry()), stored);
    }
}

TEST_F(console_input, a_line_is_used_up_entirely) {
    feed("42\n7\n");
    EXPECT_EQ(entry(), 42);
    EXPECT_EQ(rest(), "7\n");
}

TEST_F(console_input, blanks_and_empty_lines_before_an_entry_are_passed_over) {
    feed("\n   \t\n\r\n \x01\x7f 9\n");
    // 127 is no blank: the token is "\x7f" after the control byte 1.
    EXPECT_EQ(read_integer(), 0);
    EXPECT_EQ(io_result, 106);
    feed("\n   \t\n\r\n \x01\x1f\v\f 9 \n");
    EXPECT_EQ(entry(), 9);
}

TEST_F(console_input, the_rest_of_the_line_is_discarded) {
    feed("12 34\n56\n");
    EXPECT_EQ(entry(), 12);
    EXPECT_EQ(entry(), 56);
}

TEST_F(console_input, a_token_is_judged_by_its_first_255_bytes) {
    feed(std::string(300, '9') + "\n5\n");
    EXPECT_EQ(read_integer(), 0);
    EXPECT_EQ(io_result, 106);

    feed(std::string(255, '0') + "7\n5\n");
    EXPECT_EQ(entry(), 0);  // the 7 is the 256th byte, discarded with the line
    EXPECT_EQ(entry(), 5);

    feed(std::string(254, '0') + "7\n");
    EXPECT_EQ(entry(), 7);
}

TEST_F(console_input, three_line_ends) {
    feed("1\r\n2\n3\r4\n5");
    EXPECT_EQ(entry(), 1);
    EXPECT_EQ(entry(), 2);
    EXPECT_EQ(entry(), 3);
    EXPECT_EQ(rest(), "4\n5");  // after a lone carriage return the next line begins
    EXPECT_EQ(entry(), 4);
    EXPECT_EQ(entry(), 5);
}

TEST_F(console_input, a_lone_carriage_return_before_blanks_ends_its_line) {
    feed("1\r\r\n2\n");
    EXPECT_EQ(entry(), 1);
    EXPECT_EQ(rest(), "\r\n2\n");
    skip_line();  // the CR LF is a line of its own
    EXPECT_EQ(rest(), "2\n");
}

TEST_F(console_input, entries_and_line_ends_straddle_refills) {
    // An entry split between two reads.
    feed_chunks({"  1", "2\n", "3\n"});
    EXPECT_EQ(entry(), 12);
    EXPECT_EQ(entry(), 3);

    // A carriage return at the end of one read, its line feed in the next.
    feed_chunks({"5\r", "\n7\n"});
    EXPECT_EQ(entry(), 5);
    EXPECT_EQ(entry(), 7);

    // A lone carriage return at the end of a read: the next read is a line.
    feed_chunks({"5\r", "7\n"});
    EXPECT_EQ(entry(), 5);
    EXPECT_EQ(entry(), 7);

    // Blanks filling a whole read before the entry.
    feed_chunks({std::string(256, ' '), std::string(10, '\n'), "-8 x\n"});
    EXPECT_EQ(entry(), -8);

    // A record of 256 bytes is one read, its last byte with it: a shorter
    // read would lose the rest of the record.
    feed_chunks({std::string(252, ' ') + "1234", "\n5\n"});
    EXPECT_EQ(entry(), 1234);
    EXPECT_EQ(entry(), 5);

    // The same over a pipe: 256-byte reads cut the input where they fall.
    feed(std::string(255, ' ') + "12\r" + "\n" + std::string(300, 'z') + "\n6\n");
    EXPECT_EQ(entry(), 12);
    skip_line();  // the line of 300 bytes spans two refills
    EXPECT_EQ(entry(), 6);
}

TEST_F(console_input, a_token_of_255_bytes_ending_a_read) {
    feed_chunks({std::string(254, '0') + "3", "4\n9\n"});
    EXPECT_EQ(entry(), 3);  // 255 bytes collected; the 4 goes with the line
    EXPECT_EQ(entry(), 9);
}

TEST_F(console_input, end_of_input) {
    feed("");
    EXPECT_EQ(read_integer(), 0);
    EXPECT_EQ(io_result, 0);
    EXPECT_TRUE(entry_met_end);
    skip_line();  // the closing pause returns at once
    EXPECT_EQ(io_result, 0);

    feed("   \n\n");
    EXPECT_EQ(read_integer(), 0);
    EXPECT_EQ(io_result, 0);
    EXPECT_TRUE(entry_met_end);

    feed("17");  // an entry ended by the end of input
    EXPECT_EQ(entry(), 17);
    EXPECT_FALSE(entry_met_end);
}

TEST_F(console_input, the_end_mark_stays) {
    feed("\x1a" "5\n");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read_integer(), 0);
        EXPECT_EQ(io_result, 0);
        EXPECT_TRUE(entry_met_end);
        skip_line();
        EXPECT_EQ(rest(), "\x1a" "5\n");
    }

    feed("  \n 5\x1a" "6\n");
    EXPECT_EQ(read_integer(), 5);
    EXPECT_FALSE(entry_met_end);
    skip_line();  // stops at the mark without taking it
    EXPECT_EQ(rest(), "\x1a" "6\n");

    // The mark in the middle of a line, after an ordinary byte: the line
    // discard stops there too.
    feed("8 ab\x1a" "9\n");
    EXPECT_EQ(entry(), 8);
    EXPECT_EQ(rest(), "\x1a" "9\n");
    feed_chunks({"8 ab", "\x1a" "9\n"});  // the mark opens the next read
    EXPECT_EQ(entry(), 8);
    EXPECT_EQ(rest(), "\x1a" "9\n");

    feed("8 junk\r\x1a");
    EXPECT_EQ(entry(), 8);
    EXPECT_EQ(rest(), "\x1a");

    feed_chunks({"8\r", "\x1a"});
    EXPECT_EQ(entry(), 8);
    EXPECT_EQ(rest(), "\x1a");
}

TEST_F(console_input, the_closing_pause_takes_a_typed_ahead_line) {
    feed("3\nany line\nnext\n");
    EXPECT_EQ(entry(), 3);
    skip_line();
    EXPECT_EQ(rest(), "next\n");
}

TEST_F(console_input, failed_reads) {
    reset(-1);  // no standard input at all
    EXPECT_EQ(read_integer(), 0);
    EXPECT_EQ(io_result, 6);

#ifndef _WIN32
    reset(open("/", O_RDONLY | O_DIRECTORY));
    skip_line();
    EXPECT_EQ(io_result, 5);
    close(standard_input.handle);
#endif

    // Nothing happens while a code is pending.
    feed("5\n");
    io_result = 106;
    EXPECT_EQ(read_integer(), 0);
    EXPECT_EQ(rest(), "");
    EXPECT_EQ(standard_input.buffer_end, 0);
}

// On Windows every pipe that feed() makes ends so. WASI has no sockets,
// and the page's input has no writer that can go.
#if !defined(_WIN32) && !defined(__wasi__)
TEST_F(console_input, a_broken_pipe_is_end_of_input) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // Unread data at close makes the peer's read fail with ECONNRESET.
    ASSERT_EQ(write(ends[0], "x", 1), 1);
    close(ends[1]);
    reset(ends[0]);
    EXPECT_EQ(read_integer(), 0);
    EXPECT_EQ(io_result, 0);
}
#endif

TEST(error_numbers, translate_into_result_codes) {
    const std::pair<std::uint32_t, std::uint16_t> cases[] = {
        {0, 0},     {2, 2},     {6, 6},     {18, 18},   {19, 150},  {30, 161},
        {31, 162},  {32, 5},    {87, 87},   {112, 101}, {145, 5},   {183, 5},
        {206, 3},   {33, 33},   {0x12345, 0x2345},
    };
    for (auto [number, code] : cases) EXPECT_EQ(translate_error_number(number), code) << number;
}

}  // namespace

namespace {

// Over a pipe, which WASI has not.
#if !defined(_WIN32) && !defined(__wasi__)
TEST(end_of_input, can_be_refused_after_an_entry) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "5\n", 2), 2);
    close(ends[1]);
    standard_input = {ends[0], {}, 0, 0};
    io_result = 0;
    EXPECT_EQ(read_integer(), 5);
    refuse_end_of_input();
    EXPECT_EQ(io_result, 0);
    skip_line();
    EXPECT_EQ(read_integer(), 0);
    refuse_end_of_input();
    EXPECT_EQ(io_result, 100);
    io_result = 0;
    close(ends[0]);
}
#endif

}  // namespace
