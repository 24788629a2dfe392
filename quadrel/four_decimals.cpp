// The four-decimal text of a root. The rounding works on decimal digits in
// two stages, 17 significant digits first and then half-up to four
// decimals, so that half-way cases such as 0.03125 (0.0313) and 1.00105
// (1.0011) come out the same on every machine.
#include "four_decimals.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

char decimal_separator = '.';
std::uint32_t decimal_separator_code_page = 0;

void load_decimal_separator() {
    decimal_separator = user_decimal_separator();
    decimal_separator_code_page = text_code_page();
}

namespace {

constexpr int significant_digits = 17;

// A magnitude as 0.d1 d2 ... x 10^exponent, d1 not zero. Only the first
// `count` digits are held; every position after them counts as 0.
struct decimal_form {
    char digits[significant_digits];
    int count;
    int exponent;
};

// The 17-digit decimal nearest to a finite magnitude above zero, a tie
// going to an even last digit. to_chars rounds correctly, ignores the
// process locale and works on integers only, so it cannot trap; a
// shortest-digits conversion would not do, since trailing digits such as
// the 9s of 2.0000499999999999 decide the rounding that follows.
decimal_form seventeen_digits(double magnitude) {
    // "d.dddddddddddddddde+XXX" at most.
    char text[32];
    std::to_chars_result written = std::to_chars(text, text + sizeof text, magnitude,
                                                 std::chars_format::scientific,
                                                 significant_digits - 1);
    decimal_form form{};
    form.count = significant_digits;
    form.digits[0] = text[0];
    std::copy(text + 2, text + 1 + significant_digits, form.digits + 1);
    const char* power = text + 2 + significant_digits;  // after the 'e'
    bool power_negative = *power == '-';
    int power_value = 0;
    std::from_chars(power + 1, written.ptr, power_value);
    form.exponent = (power_negative ? -power_value : power_value) + 1;
    return form;
}

// Keeps the first `kept` digits, rounding half-up on the digit after them:
// a 5 or more adds one unit to the last kept digit, carrying to the left
// through 9s, and a carry out of the first digit leaves the single digit 1
// one place higher. Trailing zeros are dropped. With `kept` below 0 no
// digit remains; the exponent then stays as it was.
void round_half_up(decimal_form& form, int kept) {
    if (kept < 0) {
        form.count = 0;
        return;
    }
    bool up = kept < form.count && form.digits[kept] >= '5';
    form.count = std::min(form.count, kept);
    if (up) {
        int at = form.count - 1;
        while (at >= 0 && form.digits[at] == '9') at -= 1;
        if (at < 0) {
            form.digits[0] = '1';
            form.count = 1;
            form.exponent += 1;
        } else {
            form.digits[at] += 1;
            form.count = at + 1;  // the 9s passed over became zeros
        }
    }
    while (form.count > 0 && form.digits[form.count - 1] == '0') form.count -= 1;
}

char digit_at(const decimal_form& form, int index) {
    return index >= 0 && index < form.count ? form.digits[index] : '0';
}

// From 1e17 on: 15 significant digits, half-up, without trailing zeros,
// then "E" and the power of ten: 1.5E20.
four_decimals_text general_form(bool negative, decimal_form form) {
    round_half_up(form, 15);
    four_decimals_text text;
    if (negative) text.append("-");
    text.append({form.digits, 1});
    if (form.count > 1) {
        text.append({&decimal_separator, 1});
        text.append({form.digits + 1, static_cast<std::size_t>(form.count - 1)});
    }
    text.append("E");
    text.append_decimal(static_cast<unsigned long>(form.exponent - 1));  // 17 or more
    return text;
}

// The pattern "0.0000": the integer digits, at least one, the separator
// and four decimals, with zeros where the digits run out.
four_decimals_text fixed_form(bool negative, const decimal_form& form) {
    four_decimals_text text;
    auto put = [&text](char c) { text.append({&c, 1}); };
    if (negative) put('-');
    if (form.exponent >= 1)
        for (int index = 0; index < form.exponent; ++index) put(digit_at(form, index));
    else
        put('0');
    put(decimal_separator);
    for (int place = 0; place < 4; ++place) put(digit_at(form, form.exponent + place));
    return text;
}

four_decimals_text text_of(std::string_view words) {
    four_decimals_text text;
    text.append(words);
    return text;
}

}  // namespace

four_decimals_text format_four_decimals(double v) {
    // The sign comes from ordered comparisons, which signal on a NaN:
    // under the programs' floating-point control a NaN ends the run right
    // here as an invalid operation. (An equality test would be quiet.)
    bool negative = check_fp(v < 0.0), positive = check_fp(v > 0.0);
    if (!negative && !positive) {
        if (v == 0.0) return fixed_form(false, decimal_form{{}, 0, 0});
        return text_of("NaN");  // reached only with that trap masked
    }
    if (std::isinf(v)) return text_of(negative ? "-Inf" : "+Inf");

    decimal_form form = seventeen_digits(std::fabs(v));
    decimal_form rounded = form;
    round_half_up(rounded, std::min(rounded.exponent + 4, 18));
    if (rounded.exponent >= 18) return general_form(negative, form);
    return fixed_form(negative, rounded);
}
