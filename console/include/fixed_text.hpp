// Texts in fixed buffers, for what must come out when no memory is left to
// allocate: the library's reports, and a program's own texts (quadrel's
// roots).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The digits of `value` in base 2 to 16 (upper-case letters; a base
// outside those is taken as the nearest of them), zero-filled to
// `least_digits` of them (at most most_digits).
constexpr int most_digits = 64;  // 2^64 - 1 in base 2
struct digit_text {
    char digits[most_digits];
    int count;
    std::string_view view() const { return {digits, static_cast<std::size_t>(count)}; }
};
digit_text digits_of(std::uint64_t value, unsigned base = 10, int least_digits = 1);

// A text of fixed capacity; what does not fit is cut off.
template <std::size_t capacity>
struct fixed_text {
    char bytes[capacity];
    std::size_t length = 0;

    void append(std::string_view text) {
        for (char c : text)
            if (length < capacity) bytes[length++] = c;
    }
    void append_decimal(unsigned long value, int least_digits = 1) {
        append(digits_of(value, 10, least_digits).view());
    }
    std::string_view view() const { return {bytes, length}; }
    operator std::string_view() const { return view(); }
};
