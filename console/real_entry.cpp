// Real entry: the token of a real number and its value as a double.
//
// A program runs with invalid operation, division by zero and overflow
// trapping, and the entry 1e400 must give infinity, not a trap: the
// conversion of the kept digits never overflows, and infinity, zero and
// the special shapes are put together from their bits.
#include <bit>
#include <charconv>
#include <system_error>

#include "console_internal.hpp"

// Where the target's C++ library converts no doubles, the processor's
// folder has the conversion.
#if __has_include(<decimal_conversion.hpp>)
#include <decimal_conversion.hpp>
#else
namespace {

// digits 'e' exponent: false where the value lies beyond the doubles, else
// its nearest double in `value`.
bool convert_scientific(char* text, char* end, double& value) {
    return std::from_chars(text, end, value, std::chars_format::scientific).ec !=
           std::errc::result_out_of_range;
}

}  // namespace
#endif

namespace {

constexpr int kept_digits = 19;

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t infinity_bits = 0x7FF0000000000000;
constexpr std::uint64_t nan_bits = 0xFFF8000000000000;

// The bits of the double nearest to digits x 10^scale (digits not 0, at
// most 10^19), ties to even; beyond the largest double, infinity.
//
// The standard library's conversion rounds correctly, and it raises no
// trap: where the double is not plain to see it decides in integer
// arithmetic. Out of range it leaves the value alone, and the decimal
// exponent tells infinity from zero: with at most 20 digits, a value above
// the doubles has a positive one and a value below them a negative one.
std::uint64_t nearest_double_bits(std::uint64_t digits, std::int64_t scale) {
    char text[48];  // 20 digits, the exponent mark, an exponent of 20 characters, a 0 byte
    char* end = std::to_chars(text, text + 20, digits).ptr;
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text - 1, scale).ptr;
    double value = 0;
    if (!convert_scientific(text, end, value)) return scale > 0 ? infinity_bits : 0;
    return std::bit_cast<std::uint64_t>(value);
}

bool is_digit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

bool is_letter_of(unsigned char byte, char lower_case) {
    return (byte | 0x20) == static_cast<unsigned char>(lower_case);
}

// "Inf" or "Nan" in any case, and nothing else.
bool parse_special(const unsigned char* text, int length, bool negative, std::uint64_t& bits) {
    if (length != 3) return false;
    if (is_letter_of(text[0], 'i') && is_letter_of(text[1], 'n') && is_letter_of(text[2], 'f')) {
        bits = infinity_bits | (negative ? sign_bit : 0);
        return true;
    }
    if (is_letter_of(text[0], 'n') && is_letter_of(text[1], 'a') && is_letter_of(text[2], 'n')) {
        bits = nan_bits;  // whatever sign was written
        return true;
    }
    return false;
}

}  // namespace

bool parse_real(const unsigned char* text, int length, double& value) {
    int at = 0;
    bool negative = false;
    if (at < length && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        at += 1;
    }
    std::uint64_t bits = 0;
    if (at == length ||
        !(is_digit(text[at]) || text[at] == '.' || text[at] == 'E' || text[at] == 'e')) {
        if (!parse_special(text + at, length - at, negative, bits)) return false;
        value = std::bit_cast<double>(bits);
        return true;
    }

    // The mantissa: its first 19 significant digits, the 20th, and whether
    // any later one is not 0. value = kept x 10^(point_shift + exponent).
    std::uint64_t kept = 0;
    int kept_count = 0;
    int deciding_digit = -1;
    bool later_not_zero = false;
    std::int64_t point_shift = 0;
    bool in_fraction = false;
    for (; at < length; at += 1) {
        unsigned char byte = text[at];
        if (byte == '.' && !in_fraction) {
            in_fraction = true;
            continue;
        }
        if (!is_digit(byte)) break;
        int digit = byte - '0';
        bool significant = digit != 0 || kept_count > 0;
        if (!significant) {
            if (in_fraction) point_shift -= 1;  // a zero ahead of the first digit moves the point
            continue;
        }
        if (kept_count < kept_digits) {
            kept = kept * 10 + static_cast<unsigned>(digit);
            kept_count += 1;
            if (in_fraction) point_shift -= 1;
        } else {
            if (deciding_digit < 0)
                deciding_digit = digit;
            else if (digit != 0)
                later_not_zero = true;
            if (!in_fraction) point_shift += 1;
        }
    }
    if (deciding_digit > 5 || (deciding_digit == 5 && (later_not_zero || (kept & 1) != 0)))
        kept += 1;  // at most 10^19, which still fits

    // The exponent: any number of digits. Beyond a million the value is
    // infinity or zero anyway, so the count stops there.
    std::int64_t exponent = 0;
    if (at < length && (text[at] == 'E' || text[at] == 'e')) {
        at += 1;
        bool exponent_negative = false, exponent_signed = false;
        if (at < length && (text[at] == '+' || text[at] == '-')) {
            exponent_negative = text[at] == '-';
            exponent_signed = true;
            at += 1;
        }
        int first_digit = at;
        for (; at < length && is_digit(text[at]); at += 1)
            if (exponent < 1000000) exponent = exponent * 10 + (text[at] - '0');
        if (at == first_digit && !exponent_signed) return false;
        if (exponent_negative) exponent = -exponent;
    }
    if (at != length) return false;

    if (kept != 0) bits = nearest_double_bits(kept, point_shift + exponent);
    value = std::bit_cast<double>(bits | (negative ? sign_bit : 0));
    return true;
}

double read_real() {
    entry_met_end = false;
    if (!start_input_operation()) return 0.0;
    entry_token.length = 0;
    if (skip_blanks()) {
        // Input that ends after blanks or line ends gives +0.0 without an
        // error; the end mark is left to the empty token below.
        if (input_ended()) {
            entry_met_end = true;
            return 0.0;
        }
        collect_token();
    }
    // Input that had ended where the entry began, or the end mark, leaves
    // the token empty: an entry error, unlike the integer entry.
    entry_met_end = entry_token.length == 0;
    double value = 0.0;
    if (!parse_real(entry_token.text, entry_token.length, value)) {
        io_result = result_code::invalid_input;
        return 0.0;
    }
    return value;
}
