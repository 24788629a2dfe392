// Real entry: the token of a real number and its value as a double.
//
// The conversion executes no floating-point operation at all. A program
// runs with invalid operation, division by zero and overflow trapping, and
// the entry 1e400 must give infinity, not a trap; so the decimal value is
// scaled and rounded in exact integer arithmetic and the double is put
// together from its bits.
#include <bit>

#include "console.hpp"

namespace {

constexpr int kept_digits = 19;

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t infinity_bits = 0x7FF0000000000000;
constexpr std::uint64_t nan_bits = 0xFFF8000000000000;

// An unsigned integer of up to 48 x 32 bits, least significant limb first.
// The largest operands below are 10^19 x 10^308 (under 2^1088) and a
// divisor of at most 10^342 shifted left by 56 bits (under 2^1194).
struct wide_integer {
    static constexpr int capacity = 48;
    std::uint32_t limb[capacity];
    int size;  // limbs in use; the top one is not 0
};

wide_integer wide_from(std::uint64_t value) {
    wide_integer number{};
    number.limb[0] = static_cast<std::uint32_t>(value);
    number.limb[1] = static_cast<std::uint32_t>(value >> 32);
    number.size = number.limb[1] != 0 ? 2 : number.limb[0] != 0 ? 1 : 0;
    return number;
}

void multiply_small(wide_integer& number, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int at = 0; at < number.size; ++at) {
        std::uint64_t product = std::uint64_t{number.limb[at]} * factor + carry;
        number.limb[at] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) number.limb[number.size++] = static_cast<std::uint32_t>(carry);
}

void multiply_by_power_of_ten(wide_integer& number, int exponent) {
    for (; exponent >= 9; exponent -= 9) multiply_small(number, 1000000000);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent) rest *= 10;
    multiply_small(number, rest);
}

int bit_length(const wide_integer& number) {
    if (number.size == 0) return 0;
    return 32 * number.size - std::countl_zero(number.limb[number.size - 1]);
}

void shift_left(wide_integer& number, int bits) {
    if (number.size == 0 || bits == 0) return;
    int limbs = bits / 32, rest = bits % 32;
    int size = number.size + limbs + 1;
    for (int at = size - 1; at >= 0; --at) {
        int from = at - limbs;
        std::uint64_t high = from >= 0 && from < number.size ? number.limb[from] : 0;
        std::uint64_t low = from - 1 >= 0 && from - 1 < number.size ? number.limb[from - 1] : 0;
        std::uint64_t pair = high << 32 | low;
        number.limb[at] = static_cast<std::uint32_t>(pair >> (32 - rest));
    }
    number.size = size;
    while (number.size > 0 && number.limb[number.size - 1] == 0) number.size -= 1;
}

void shift_right_one(wide_integer& number) {
    for (int at = 0; at < number.size; ++at) {
        std::uint32_t next = at + 1 < number.size ? number.limb[at + 1] : 0;
        number.limb[at] = number.limb[at] >> 1 | next << 31;
    }
    while (number.size > 0 && number.limb[number.size - 1] == 0) number.size -= 1;
}

int compare(const wide_integer& a, const wide_integer& b) {
    if (a.size != b.size) return a.size < b.size ? -1 : 1;
    for (int at = a.size - 1; at >= 0; --at)
        if (a.limb[at] != b.limb[at]) return a.limb[at] < b.limb[at] ? -1 : 1;
    return 0;
}

// a := a - b, where a is not below b.
void subtract(wide_integer& a, const wide_integer& b) {
    std::int64_t borrow = 0;
    for (int at = 0; at < a.size; ++at) {
        std::int64_t difference =
            std::int64_t{a.limb[at]} - (at < b.size ? b.limb[at] : 0) - borrow;
        borrow = difference < 0;
        a.limb[at] = static_cast<std::uint32_t>(difference + (borrow << 32));
    }
    while (a.size > 0 && a.limb[a.size - 1] == 0) a.size -= 1;
}

// The quotient of a by b, known to be below 2^57; a keeps the remainder.
std::uint64_t divide(wide_integer& a, const wide_integer& b) {
    wide_integer step = b;
    shift_left(step, 56);
    std::uint64_t quotient = 0;
    for (int bit = 56; bit >= 0; --bit) {
        if (compare(a, step) >= 0) {
            subtract(a, step);
            quotient |= std::uint64_t{1} << bit;
        }
        shift_right_one(step);
    }
    return quotient;
}

// The bits of the double nearest to digits x 10^scale (digits not 0, at
// most 10^19), ties to even; beyond the largest double, infinity.
std::uint64_t nearest_double_bits(std::uint64_t digits, std::int64_t scale) {
    // 10^309 is above every double, and 10^19 x 10^-343 lies below half
    // of the smallest subnormal: such scales need no arithmetic.
    if (scale > 308) return infinity_bits;
    if (scale < -342) return 0;

    // The value is the fraction numerator / denominator.
    wide_integer numerator = wide_from(digits);
    wide_integer denominator = wide_from(1);
    if (scale >= 0)
        multiply_by_power_of_ten(numerator, static_cast<int>(scale));
    else
        multiply_by_power_of_ten(denominator, static_cast<int>(-scale));

    // With the binary exponent chosen so, the quotient of the fraction by
    // 2^exponent has 55 or 56 bits: 53 for the double, then round and sticky.
    int exponent = bit_length(numerator) - bit_length(denominator) - 55;
    if (exponent >= 0)
        shift_left(denominator, exponent);
    else
        shift_left(numerator, -exponent);
    std::uint64_t quotient = divide(numerator, denominator);
    bool inexact_rest = numerator.size != 0;

    // The quotient has 55 or 56 bits, so at least two lie below the 53 kept
    // and the round bit always exists. Below the smallest normal exponent
    // the double keeps fewer bits.
    int dropped = (64 - std::countl_zero(quotient)) - 53;
    if (exponent + dropped < -1074) dropped = -1074 - exponent;
    exponent += dropped;
    std::uint64_t mantissa = 0;
    bool half = false, beyond_half = inexact_rest;
    if (dropped <= 57) {
        mantissa = quotient >> dropped;
        half = (quotient >> (dropped - 1) & 1) != 0;
        beyond_half = beyond_half || (quotient & ((std::uint64_t{1} << (dropped - 1)) - 1)) != 0;
    } else {
        beyond_half = true;  // every bit lies below the last place, and not all are 0
    }
    if (half && (beyond_half || (mantissa & 1) != 0)) {
        mantissa += 1;
        if (mantissa == std::uint64_t{1} << 53) {
            mantissa >>= 1;
            exponent += 1;
        }
    }
    // A normal mantissa carries its leading bit into the exponent field;
    // a subnormal one (exponent -1074, below 2^52) leaves the field 0.
    if (exponent + 1075 >= 2047) return infinity_bits;
    return (static_cast<std::uint64_t>(exponent + 1074) << 52) + mantissa;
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
        io_result = 106;
        return 0.0;
    }
    return value;
}
