// The real entry: its form, its value bit for bit, and its end-of-input
// rules. Every entry here is read under the programs' floating-point
// control, where invalid operation, division by zero and overflow trap: a
// conversion that computed 1e400 with a floating-point multiply would end
// this test with SIGFPE instead of giving infinity.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "console_internal.hpp"
#include "input_fixture.hpp"
#include "trapping_floating_point.hpp"

namespace {

constexpr std::uint64_t bits_of(double value) { return std::bit_cast<std::uint64_t>(value); }

constexpr std::uint64_t positive_zero = 0;
constexpr std::uint64_t negative_zero = 0x8000000000000000;
constexpr std::uint64_t positive_infinity = 0x7FF0000000000000;
constexpr std::uint64_t negative_infinity = 0xFFF0000000000000;
constexpr std::uint64_t the_nan = 0xFFF8000000000000;

// Compares bits, never doubles: -0.0 and +0.0 differ, and a NaN is a value.
std::string hex(std::uint64_t bits) {
    char text[19];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(bits));
    return text;
}

// One real entry read under the trapping control, with the code it left.
struct entry_outcome {
    std::uint64_t bits;
    std::uint16_t code;
};

class real_entry : public input_fixture {
protected:
    entry_outcome read() {
        trapping_floating_point traps;
        double value = read_real();
        return {bits_of(value), io_result};
    }

    // The token on a line of its own.
    entry_outcome read_token(const std::string& token) {
        feed(token + "\n");
        return read();
    }
};

struct real_case {
    const char* token;
    std::uint64_t bits;  // for a valid token
};

const real_case accepted[] = {
    {"2.5", bits_of(2.5)},
    {"+2.5", bits_of(2.5)},
    {".5", bits_of(0.5)},
    {"5.", bits_of(5.0)},
    {"1e3", bits_of(1000.0)},
    {"1E+3", bits_of(1000.0)},
    {"1E-2", bits_of(0.01)},
    {"0.1", bits_of(0.1)},
    {"-17", bits_of(-17.0)},
    {"007.50", bits_of(7.5)},
    {"1e+", bits_of(1.0)},
    {"1e-", bits_of(1.0)},
    {"2E+", bits_of(2.0)},
    // No significant digit: zero with the written sign.
    {".", positive_zero},
    {"+.", positive_zero},
    {"-.", negative_zero},
    {"e5", positive_zero},
    {"E+", positive_zero},
    {"-e-", negative_zero},
    {"0", positive_zero},
    {"-0", negative_zero},
    {"-0.0e5", negative_zero},
    {"000.000", positive_zero},
    {"0e99999999999999999999999999", positive_zero},
    {"-0e-99999999999999999999999999", negative_zero},
    // The special shape.
    {"inf", positive_infinity},
    {"INF", positive_infinity},
    {"+Inf", positive_infinity},
    {"iNf", positive_infinity},
    {"-inf", negative_infinity},
    {"nan", the_nan},
    {"NaN", the_nan},
    {"-NAN", the_nan},
    {"+nAn", the_nan},
    // Beyond the doubles: infinity and zero with their signs.
    {"1e400", positive_infinity},
    {"-1e400", negative_infinity},
    {"1e-400", positive_zero},
    {"-1e-400", negative_zero},
    {"1e99999999999999999999", positive_infinity},
    {"-1e-99999999999999999999", negative_zero},
    {"1e309", positive_infinity},
    {"0.000000000000000000001e330", positive_infinity},
    {"0.0000000001e310", bits_of(1e300)},
    {"1000000000000e-330", bits_of(1e-318)},
    // The edges of the doubles.
    {"1.7976931348623157e308", bits_of(std::numeric_limits<double>::max())},
    {"1.7976931348623158e308", bits_of(std::numeric_limits<double>::max())},
    {"1.7976931348623159e308", positive_infinity},
    {"-1.7976931348623159e308", negative_infinity},
    {"2.2250738585072014e-308", 0x0010000000000000},
    {"2.2250738585072011e-308", 0x000FFFFFFFFFFFFF},  // the largest subnormal
    {"4.9406564584124654e-324", 0x0000000000000001},  // the smallest
    {"-4.9406564584124654e-324", 0x8000000000000001},
    {"2.4703282292062328e-324", 0x0000000000000001},  // just above half of it
    {"2.4703282292062327e-324", positive_zero},       // just below
    {"1e-320", 0x00000000000007E8},
    {"7.4109846876186982e-324", 0x0000000000000002},  // a little above 1.5 x the smallest
    {"1.2345678901234567e-310", bits_of(1.2345678901234567e-310)},
    // Exact halfway cases between doubles go to the even one.
    {"9007199254740993", 0x4340000000000000},  // 2^53 + 1
    {"9007199254740995", 0x4340000000000002},  // 2^53 + 3
    {"18014398509481986", 0x4350000000000000},  // 2^54 + 2
    {"4503599627370496.5", 0x4330000000000000},  // 2^52 + 0.5
    {"4503599627370497.5", 0x4330000000000002},  // 2^52 + 1.5
    // An exponent of any length, and digits far from the point.
    {"1e0000000000000000000000000000000003", bits_of(1000.0)},
    {".000000000000000000000000000000000000000000000000001e51", bits_of(1.0)},
    {"123456789012345678e-17", bits_of(1.23456789012345678)},
    {"1234567890123456789", bits_of(1234567890123456789.0)},
};

TEST_F(real_entry, accepted_forms_give_their_exact_double) {
    for (const real_case& c : accepted) {
        SCOPED_TRACE(c.token);
        entry_outcome outcome = read_token(c.token);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(hex(outcome.bits), hex(c.bits));
    }
}

const char* const rejected[] = {
    "2,5", "1e", "1E", "1.5.3", "1e1.5", "0x10", "$10", "%1", "&7", "infinity", "Infinite",
    "-", "+", "e", "+e", ".e", "-.E", "++1", "+-1", "--inf", "-+nan", "1e++1", "1e+-1",
    "1ee1", "1e5e", "inf5", "nan.", "in", "na", "Info", "-infx", "1-", "1+", "1a", "1d3",
    "1E5.", "..", "1..", "5\x80", "\xc3\xa9", "1,", "e5e", "1e-+", "0.5f", "Inf.0", "i",
};

TEST_F(real_entry, rejected_forms_give_106_and_positive_zero) {
    for (const char* token : rejected) {
        SCOPED_TRACE(testing::PrintToString(std::string(token)));
        entry_outcome outcome = read_token(token);
        EXPECT_EQ(outcome.code, 106);
        EXPECT_EQ(hex(outcome.bits), hex(positive_zero));
    }
}

// More than 19 significant digits: the first 19 are rounded by the 20th,
// and that decimal is rounded to the nearest double. Each case lies where
// the correct rounding of the whole decimal gives another double.
struct nineteen_digit_case {
    const char* token;
    double value;        // of the first 19 digits, rounded by the 20th
    double whole_value;  // of the whole decimal, which the entry does not give
};

const nineteen_digit_case nineteen_digit_cases[] = {
    // The 20th digit above 5 rounds up onto a halfway point: to even.
    {"9007199254740994.9996", 9007199254740996.0, 9007199254740994.0},
    // Exactly 5 with a later digit not 0: up.
    {"9007199254740994.99950001", 9007199254740996.0, 9007199254740994.0},
    // Exactly 5 and nothing after: the 19 digits ...4999 are odd, so up.
    {"9007199254740994.9995", 9007199254740996.0, 9007199254740994.0},
    // Exactly 5 and nothing after: ...3000 is even and stays.
    {"9007199254740993.0005", 9007199254740992.0, 9007199254740994.0},
    // Later digits beyond the 20th have no effect.
    {"9007199254740993.0000000000001", 9007199254740992.0, 9007199254740994.0},
    {"1.0000000000000001110223025", 1.0, 1.0000000000000002},
    // At the edges: the 20th digit decides between a subnormal and zero,
    // and between the largest double and infinity.
    {"2.47032822920623272088e-324", 4.9406564584124654e-324, 0.0},
    {"1.7976931348623158079e308", std::numeric_limits<double>::infinity(),
     std::numeric_limits<double>::max()},
};

TEST_F(real_entry, only_19_significant_digits_count) {
    for (const nineteen_digit_case& c : nineteen_digit_cases) {
        SCOPED_TRACE(c.token);
        ASSERT_NE(bits_of(c.value), bits_of(c.whole_value));
        entry_outcome outcome = read_token(c.token);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(hex(outcome.bits), hex(bits_of(c.value)));
    }
    const real_case more[] = {
        {"12345678901234567890123", bits_of(1.234567890123456789e22)},
        {"1.00000000000000000000000000000000000009", bits_of(1.0)},
        {"0.000123456789012345678949", bits_of(1.234567890123456789e-4)},
        {"-0.0001234567890123456789500", bits_of(-1.23456789012345679e-4)},
        // Rounding the 19 digits up carries into a 20th digit.
        {"99999999999999999995", bits_of(1e20)},
        {"9.9999999999999999995e-5", bits_of(1e-4)},
    };
    for (const real_case& c : more) {
        SCOPED_TRACE(c.token);
        entry_outcome outcome = read_token(c.token);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(hex(outcome.bits), hex(c.bits));
    }
    // A token of 255 digits: 1 and 254 zeros.
    entry_outcome outcome = read_token("1" + std::string(254, '0'));
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(hex(outcome.bits), hex(bits_of(1e254)));
}

// Tokens of at most 19 significant digits over the whole range of the
// doubles, the subnormals and both overflows included, against the
// standard library's correctly rounded conversion (run outside the
// trapping control, which it does not expect).
TEST_F(real_entry, agrees_with_correct_rounding_over_the_whole_range) {
    std::mt19937_64 random(20261222);
    std::vector<std::string> tokens;
    for (int i = 0; i < 4000; ++i) {
        std::string digits = std::to_string(random() % 9 + 1);
        int count = static_cast<int>(random() % 19);
        for (int d = 0; d < count; ++d) digits += static_cast<char>('0' + random() % 10);
        size_t point = random() % (digits.size() + 1);
        digits.insert(point, ".");
        long exponent = static_cast<long>(random() % 700) - 360;
        tokens.push_back((random() % 2 ? "-" : "") + digits + "e" + std::to_string(exponent));
    }
    // Near doubles chosen bit by bit, printed with 17 and 19 digits.
    for (int i = 0; i < 4000; ++i) {
        std::uint64_t bits = random() & 0x7FFFFFFFFFFFFFFF;
        if (bits >> 52 == 0x7FF) bits ^= std::uint64_t{1} << 62;  // no infinity, no NaN
        if (i % 4 == 0) bits %= 0x0030000000000000;  // subnormals and the smallest normals
        double value = std::bit_cast<double>(bits);
        char text[40];
        std::snprintf(text, sizeof text, i % 2 ? "%.16e" : "%.18e", value);
        tokens.push_back(text);
    }
    std::vector<std::uint64_t> expected;
    for (const std::string& token : tokens) expected.push_back(bits_of(std::strtod(token.c_str(), nullptr)));

    // One token a line, from a file: more than a pipe holds.
    std::string lines;
    for (const std::string& token : tokens) lines += token + "\n";
    feed_file(lines);
    std::vector<entry_outcome> outcomes;
    for (size_t i = 0; i < tokens.size(); ++i) {
        outcomes.push_back(read());
        skip_line();
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        SCOPED_TRACE(tokens[i]);
        EXPECT_EQ(outcomes[i].code, 0);
        EXPECT_EQ(hex(outcomes[i].bits), hex(expected[i]));
    }
}

// Entries beyond the doubles, at either end, are converted without a
// fault: none traps, and none leaves a flag for the test after a later
// step to find where the processor does not trap.
TEST_F(real_entry, a_conversion_leaves_no_fault_behind) {
    for (const char* token : {"1e400", "2e308", "-2e308", "1.7976931348623159e308", "1e-400",
                              "2.4703282292062328e-324", "4.9e-324", "1e-310"}) {
        SCOPED_TRACE(token);
        feed(std::string(token) + "\n");
        floating_point_fault fault;
        {
            trapping_floating_point traps;
            read_real();
            fault = platform_floating_point_fault();
        }
        EXPECT_EQ(fault, floating_point_fault::none);
        EXPECT_EQ(io_result, 0);
    }
}

TEST_F(real_entry, end_of_input_where_the_entry_begins_is_an_entry_error) {
    feed("");
    entry_outcome outcome = read();
    EXPECT_EQ(outcome.code, 106);
    EXPECT_EQ(hex(outcome.bits), hex(positive_zero));
    EXPECT_TRUE(entry_met_end);
}

TEST_F(real_entry, end_of_input_after_blanks_gives_positive_zero) {
    for (std::string input : {"   ", "\n", " \t\r\n\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(input));
        feed(input);
        entry_outcome outcome = read();
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(hex(outcome.bits), hex(positive_zero));
        EXPECT_TRUE(entry_met_end);
    }
    // Blanks that fill a read of their own before input ends.
    feed_chunks({std::string(256, ' '), "\n"});
    entry_outcome outcome = read();
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(hex(outcome.bits), hex(positive_zero));
}

TEST_F(real_entry, the_end_mark_is_an_entry_error_every_time) {
    for (std::string input : {"\x1a", "  \n\x1a" "5\n"}) {
        SCOPED_TRACE(testing::PrintToString(input));
        feed(input);
        for (int i = 0; i < 2; ++i) {
            entry_outcome outcome = read();
            EXPECT_EQ(outcome.code, 106);
            EXPECT_EQ(hex(outcome.bits), hex(positive_zero));
            EXPECT_TRUE(entry_met_end);
            io_result = 0;
        }
        EXPECT_EQ(rest(), "\x1a" + input.substr(input.find('\x1a') + 1));
    }
    // A token ended by the end mark is a token.
    feed("2.5\x1a");
    EXPECT_EQ(hex(read().bits), hex(bits_of(2.5)));
    EXPECT_EQ(io_result, 0);
    EXPECT_FALSE(entry_met_end);
}

TEST_F(real_entry, blanks_before_and_the_rest_of_the_line) {
    feed("\n\n  \t-2.5e-1 junk\n1.5 2.5\n3");
    EXPECT_EQ(hex(read().bits), hex(bits_of(-0.25)));
    skip_line();
    EXPECT_EQ(hex(read().bits), hex(bits_of(1.5)));
    skip_line();
    EXPECT_EQ(rest(), "3");
    EXPECT_EQ(hex(read().bits), hex(bits_of(3.0)));  // ended by the end of input
    EXPECT_EQ(io_result, 0);
    EXPECT_FALSE(entry_met_end);

    // A token split over three reads.
    feed_chunks({"  1.", "5e", "1\n"});
    EXPECT_EQ(hex(read().bits), hex(bits_of(15.0)));
    EXPECT_EQ(io_result, 0);

    // Judged by its first 255 bytes: the 256th, 9, stays for skip_line.
    feed("0." + std::string(252, '0') + "19");
    EXPECT_EQ(hex(read().bits), hex(bits_of(1e-253)));
    EXPECT_EQ(rest(), "9");
}

TEST_F(real_entry, nothing_is_read_while_a_code_is_pending_or_after_a_failed_read) {
    feed("5\n");
    io_result = 101;
    EXPECT_EQ(hex(read().bits), hex(positive_zero));
    EXPECT_EQ(io_result, 101);
    EXPECT_EQ(standard_input.buffer_end, 0);

    reset(-1);  // no standard input at all
    entry_outcome outcome = read();
    EXPECT_EQ(outcome.code, 6);
    EXPECT_EQ(hex(outcome.bits), hex(positive_zero));
}

}  // namespace
