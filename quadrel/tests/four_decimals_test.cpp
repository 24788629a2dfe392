// The four-decimal text of a root: the table of values and texts with both
// separators, the separator read from real locales, and the whole table
// again in a process that starts up as quadrel does, where a NaN traps.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <regex>
#include <string>

#include "four_decimals.hpp"
#include "report_check.hpp"
#include "run_program.hpp"
#include "test_locales.hpp"

namespace {

const std::string format_bits = FORMAT_BITS_PATH;

constexpr double largest = std::numeric_limits<double>::max();
constexpr double smallest_subnormal = std::numeric_limits<double>::denorm_min();
constexpr double infinity = std::numeric_limits<double>::infinity();

struct value_text {
    double value;
    const char* text;  // with the separator "."
    const char* why;
};

const value_text table[] = {
    {0.0, "0.0000", "zero"},
    {-0.0, "0.0000", "zero never carries a sign"},
    {1.0, "1.0000", ""},
    {-1.0, "-1.0000", ""},
    {1.5, "1.5000", ""},
    {100.0, "100.0000", "integer digits completed with zeros"},
    {0.05, "0.0500", "a zero before the digits"},
    {0.0001, "0.0001", ""},
    {3.14159265358979, "3.1416", ""},
    {0.03125, "0.0313", "an exact half goes up"},
    {-2.40625, "-2.4063", "an exact half goes up in magnitude"},
    {1.00105, "1.0011", "its 17 digits are 1.0010500000000000"},
    {2.00005, "2.0000", "its 17 digits are 2.0000499999999999"},
    {0.00015, "0.0001", "its 17 digits are 1.4999999999999999e-4"},
    {0.00025, "0.0003", "its 17 digits are 2.5000000000000001e-4"},
    {12345.67895, "12345.6790", "a half carries into a 9 and the zero stays"},
    // K = 0: only the first digit decides.
    {0.00005, "0.0001", "K = 0 and d1 = 5"},
    {-0.00005, "-0.0001", "K = 0, d1 = 5, negative"},
    {4.9999999999999996e-05, "0.0000", "K = 0 and d1 = 4: the largest double below 0.00005"},
    {0.00004, "0.0000", "no digit remains"},
    {-0.00004, "-0.0000", "the sign stays"},
    // K < 0.
    {0.000001, "0.0000", "K < 0"},
    {-0.000001, "-0.0000", "K < 0, the sign stays"},
    {-1e-300, "-0.0000", ""},
    {smallest_subnormal, "0.0000", "the smallest positive subnormal"},
    {-smallest_subnormal, "-0.0000", "the smallest negative subnormal"},
    {2.2250738585072009e-308, "0.0000", "the largest subnormal"},
    // Carries through 9s.
    {0.99995, "1.0000", "the carry reaches the integer part"},
    {9.99995, "10.0000", "the carry adds an integer digit"},
    {999.99995, "1000.0000", "its 17 digits are 999.99995000000001"},
    {99.99995, "99.9999", "its 17 digits are 99.999949999999998"},
    {9999.99995, "9999.9999", "its 17 digits are 9999.9999499999994"},
    {99999.99995, "99999.9999", "its 17 digits are 99999.999949999998"},
    // Where the 17th digit decides, and where no digit is left to decide.
    {123456789012.34565, "123456789012.3457", "K = 16: the 17th digit 6 rounds up"},
    {123456789012.34564, "123456789012.3456", "K = 16: the 17th digit 4 cuts"},
    {1234567890123.45675, "1234567890123.4568", "K = 17: all 17 digits kept"},
    {12345678901234.5678, "12345678901234.5680", "only 17 digits carry information"},
    {1234567890123456.7, "1234567890123456.8000", ""},
    {1e16, "10000000000000000.0000", "K capped at 18"},
    {99999999999999984.0, "99999999999999984.0000", "the largest double below 1e17: still fixed"},
    {-99999999999999984.0, "-99999999999999984.0000", "the longest text, 23 characters"},
    // Ties of the 17-digit conversion go to an even 17th digit.
    {1000000000000000.25, "1000000000000000.2000", "a tie kept at an even 2"},
    {1000000000000000.75, "1000000000000000.8000", "a tie raised to an even 8"},
    // The general form.
    {1e17, "1E17", "general form"},
    {-1.5e20, "-1.5E20", ""},
    {123456789012345678.0, "1.23456789012346E17", "15 digits, rounded half-up"},
    {1.234567890123455e20, "1.23456789012346E20", "the 16th digit is exactly 5"},
    {999999999999999500000.0, "9.99999999999999E20", "its 17 digits are 9.9999999999999948e20"},
    {999999999999999868928.0, "1E21", "the carry runs through fifteen 9s"},
    {largest, "1.79769313486232E308", "the largest double"},
    {-largest, "-1.79769313486232E308", ""},
    {infinity, "+Inf", "plus infinity"},
    {-infinity, "-Inf", "minus infinity"},
};

std::string with_separator(std::string text, char separator) {
    for (char& c : text)
        if (c == '.') c = separator;
    return text;
}

class four_decimals : public ::testing::Test {
protected:
    void TearDown() override { decimal_separator = '.'; }
};

TEST_F(four_decimals, the_table_with_a_point_and_with_a_comma) {
    for (char separator : {'.', ','}) {
        decimal_separator = separator;
        for (const value_text& row : table) {
            SCOPED_TRACE(testing::Message() << "value " << std::hexfloat << row.value
                                            << " separator " << separator << " " << row.why);
            // The conversion must never raise a flag that the programs trap on.
            std::feclearexcept(FE_ALL_EXCEPT);
            std::string text(format_four_decimals(row.value).view());
            EXPECT_FALSE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW));
            EXPECT_EQ(text, with_separator(row.text, separator));
        }
    }
}

// Away from the table: random magnitudes over the whole range read back as
// the value they stand for, within half a unit of the fourth decimal (or
// of the 15th digit in the general form), in a well-formed text.
TEST_F(four_decimals, random_values_read_back_as_themselves) {
    std::mt19937_64 source(20250101);
    std::regex fixed("-?(0|[1-9][0-9]*)\\.[0-9]{4}");
    std::regex general("-?[1-9](\\.[0-9]*[1-9])?E[1-9][0-9]*");
    for (int round = 0; round < 200000; ++round) {
        std::uint64_t bits = source();
        if ((bits >> 52 & 0x7FF) == 0x7FF) continue;  // NaNs and infinities
        double value = std::bit_cast<double>(bits);
        std::string text(format_four_decimals(value).view());
        SCOPED_TRACE(testing::Message() << std::hexfloat << value << " gives " << text);
        double back = std::strtod(with_separator(text, '.').c_str(), nullptr);
        double magnitude = std::fabs(value);
        if (magnitude < 1e17) {
            ASSERT_TRUE(std::regex_match(text, fixed));
            ASSERT_LE(std::fabs(back - value), 0.00005 + magnitude * 2e-16);
        } else {
            ASSERT_TRUE(std::regex_match(text, general));
            ASSERT_LE(std::fabs(back - value), magnitude * 5.1e-15);
        }
        ASSERT_EQ(text[0] == '-', value < 0);
        ASSERT_LE(text.size(), 23u);
    }
}

// ---------------------------------------------------------------------------
// The separator from the user's locale.

// Locales made on first use, removed when the test program ends.
test_locales& locales() {
    static test_locales folder;
    return folder;
}

class decimal_separator_from_locale : public ::testing::Test {
protected:
    void SetUp() override { decimal_separator = '?'; }
    void TearDown() override { decimal_separator = '.'; }

    // After the separator is read, the numeric locale is "C" again.
    static void expect_numeric_locale_c() {
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        EXPECT_STREQ(text, "1.5");
    }
};

// Each test runs in a locale made for it: LOCPATH names the folder of the
// made locales and LC_ALL the locale. Without localedef or its sources the
// test is skipped; a locale that localedef fails to make is a failure.
class in_made_locale : public decimal_separator_from_locale {
protected:
    void enter(const made_locale& locale, const char* name) {
        if (locale.tools_absent) GTEST_SKIP() << "cannot make a test locale: " << locale.message;
        ASSERT_TRUE(locale.made) << locale.message;
        path_.emplace("LOCPATH", locales().path());
        all_.emplace("LC_ALL", name);
    }

private:
    std::optional<scoped_environment> path_;
    std::optional<scoped_environment> all_;
};

class in_a_comma_locale : public in_made_locale {
protected:
    void SetUp() override {
        in_made_locale::SetUp();
        static made_locale french = locales().make("fr_FR.UTF-8", "fr_FR", "UTF-8");
        enter(french, "fr_FR.UTF-8");
    }
};

// The separator is U+066B, two bytes in UTF-8.
class in_a_locale_with_a_two_byte_separator : public in_made_locale {
protected:
    void SetUp() override {
        in_made_locale::SetUp();
        static made_locale pashto = locales().make("ps_AF.UTF-8", "ps_AF", "UTF-8");
        enter(pashto, "ps_AF.UTF-8");
    }
};

TEST_F(in_a_comma_locale, the_separator_is_a_comma) {
    load_decimal_separator();
    EXPECT_EQ(decimal_separator, ',');
    expect_numeric_locale_c();
    EXPECT_EQ(format_four_decimals(1.5).view(), "1,5000");
    EXPECT_EQ(format_four_decimals(-1.5e20).view(), "-1,5E20");
}

TEST_F(in_a_locale_with_a_two_byte_separator, the_separator_is_a_point) {
    ASSERT_NE(std::setlocale(LC_NUMERIC, ""), nullptr) << "the made locale cannot be set";
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), "\xD9\xAB");
    std::setlocale(LC_NUMERIC, "C");
    load_decimal_separator();
    EXPECT_EQ(decimal_separator, '.');
    expect_numeric_locale_c();
}

TEST_F(decimal_separator_from_locale, a_locale_that_cannot_be_set_gives_a_point) {
    scoped_environment path("LOCPATH", locales().path());
    scoped_environment all("LC_ALL", "xx_NOWHERE.UTF-8");
    load_decimal_separator();
    EXPECT_EQ(decimal_separator, '.');
    expect_numeric_locale_c();
}

TEST_F(decimal_separator_from_locale, the_c_locale_gives_a_point) {
    scoped_environment all("LC_ALL", "C");
    load_decimal_separator();
    EXPECT_EQ(decimal_separator, '.');
    expect_numeric_locale_c();
}

// ---------------------------------------------------------------------------
// In a process started up as quadrel is: traps set, separator loaded.

std::string table_input() {
    std::string input;
    for (const value_text& row : table)
        input += std::to_string(std::bit_cast<std::int64_t>(row.value)) + "\n";
    return input;
}

std::string table_output(char separator) {
    std::string output;
    for (const value_text& row : table) output += with_separator(row.text, separator) + "\r\n";
    return output;
}

TEST_F(in_a_comma_locale, the_table_under_the_programs_traps) {
    run_result run = run_program(format_bits, table_input());
    EXPECT_EQ(run.out, table_output(','));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
}

TEST(four_decimals_program, the_table_under_the_programs_traps) {
    scoped_environment all("LC_ALL", "C");
    run_result run = run_program(format_bits, table_input());
    EXPECT_EQ(run.out, table_output('.'));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
}

TEST(four_decimals_program, a_nan_is_an_invalid_operation) {
    const std::uint64_t nans[] = {
        0x7FF8000000000000,  // quiet
        0xFFF8000000000000,  // quiet, sign bit set
        0x7FF0000000000001,  // signalling
    };
    for (std::uint64_t nan : nans) {
        SCOPED_TRACE(testing::Message() << std::hex << nan);
        // The value before it is written: the NaN stops the run at once.
        std::string input = std::to_string(std::bit_cast<std::int64_t>(1.0)) + "\n" +
                            std::to_string(static_cast<std::int64_t>(nan)) + "\n" +
                            std::to_string(std::bit_cast<std::int64_t>(2.0)) + "\n";
        run_result run = run_program(format_bits, input);
        EXPECT_EQ(run.out, "1.0000\r\n");
        EXPECT_TRUE(matches_report(run.err,
                                   exception_report("EInvalidOp: Invalid floating point operation",
                                                    "quadrel/four_decimals.cpp",
                                                    "format_four_decimals")));
        EXPECT_EQ(run.exit_status, 217);
    }
}

}  // namespace
