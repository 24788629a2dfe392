// The four-decimal text of any double against a slow reference: the exact
// decimal expansion of the double in big-integer arithmetic (limbs of nine
// decimal digits, so that the digits are read off the limbs), rounded to 17
// digits by comparing the whole tail, then to four decimals in integers.
//
// Input layout: 8 bytes of a double's bits, then an optional byte whose low
// bit picks the separator "," instead of ".".
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "four_decimals.hpp"

namespace {

// A magnitude as 0.digits x 10^exponent; `digits` has no leading zero.
struct decimal {
    std::string digits;
    int exponent;
};

// A natural number in limbs of nine decimal digits, least significant
// first: its decimal digits are those of the limbs, read from the top.
using natural = std::vector<std::uint32_t>;
constexpr std::uint32_t limb_base = 1000000000;

// The largest powers of 2 and 5 below 2^31: a limb times either, plus the
// carry, stays far below 2^64.
constexpr std::uint32_t two_to_30 = std::uint32_t{1} << 30;
constexpr std::uint32_t five_to_13 = 1220703125;

void multiply(natural& number, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : number) {
        std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product % limb_base);
        carry = product / limb_base;
    }
    for (; carry != 0; carry /= limb_base) number.push_back(static_cast<std::uint32_t>(carry % limb_base));
}

// number x base^count, `step` factors of base at a time (big_factor = base^step).
void multiply_power(natural& number, std::uint32_t base, std::uint32_t big_factor, int step, int count) {
    for (; count >= step; count -= step) multiply(number, big_factor);
    std::uint32_t rest = 1;
    for (; count > 0; --count) rest *= base;
    multiply(number, rest);
}

// Every digit of a positive finite double: it is m x 2^e exactly, so
// m x 2^e for e >= 0, and m x 5^-e x 10^e for e < 0.
decimal exact_decimal(double magnitude) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
    int field = static_cast<int>(bits >> 52);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int e = field == 0 ? -1074 : field - 1075;
    if (field != 0) mantissa |= std::uint64_t{1} << 52;
    natural number;
    for (; mantissa != 0; mantissa /= limb_base)
        number.push_back(static_cast<std::uint32_t>(mantissa % limb_base));
    if (e >= 0)
        multiply_power(number, 2, two_to_30, 30, e);
    else
        multiply_power(number, 5, five_to_13, 13, -e);
    decimal result;
    result.digits = std::to_string(number.back());
    for (size_t i = number.size() - 1; i-- > 0;) {
        std::string limb = std::to_string(number[i]);
        result.digits += std::string(9 - limb.size(), '0') + limb;
    }
    result.exponent = static_cast<int>(result.digits.size()) + (e < 0 ? e : 0);
    return result;
}

// The 17-digit decimal nearest to the exact one, a tie to an even digit.
decimal nearest_17(decimal exact) {
    std::string digits = exact.digits;
    if (digits.size() <= 17) return {digits + std::string(17 - digits.size(), '0'), exact.exponent};
    std::string kept = digits.substr(0, 17);
    std::string tail = digits.substr(17);
    bool above_half = tail[0] > '5' || (tail[0] == '5' && tail.find_first_not_of('0', 1) != std::string::npos);
    bool half = tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos;
    bool up = above_half || (half && (kept[16] - '0') % 2 == 1);
    int exponent = exact.exponent;
    if (up) {
        int at = 16;
        while (at >= 0 && kept[at] == '9') kept[at--] = '0';
        if (at < 0) {
            kept = "1" + kept.substr(0, 16);
            exponent += 1;
        } else {
            kept[at] += 1;
        }
    }
    return {kept, exponent};
}

std::uint64_t power_of_ten(int n) {
    std::uint64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

std::string reference_text(double v, char separator) {
    if (v == 0) return std::string("0") + separator + "0000";
    bool negative = std::signbit(v);
    if (std::isinf(v)) return negative ? "-Inf" : "+Inf";
    decimal d = nearest_17(exact_decimal(std::fabs(v)));
    std::uint64_t digits = std::stoull(d.digits);  // below 10^17
    std::string sign = negative ? "-" : "";
    if (d.exponent >= 18) {
        // 15 significant digits, half-up, trailing zeros dropped.
        std::uint64_t kept = digits / 100 + ((digits / 10) % 10 >= 5 ? 1 : 0);
        int exponent = d.exponent;
        if (kept == power_of_ten(15)) kept /= 10, exponent += 1;
        std::string text = std::to_string(kept);
        while (text.size() > 1 && text.back() == '0') text.pop_back();
        std::string mantissa = text.substr(0, 1);
        if (text.size() > 1) mantissa += separator + text.substr(1);
        return sign + mantissa + "E" + std::to_string(exponent - 1);
    }
    if (d.exponent >= 13) {
        // Four decimals or fewer are all within the 17 digits kept: no rounding.
        std::string padded = d.digits + std::string(8, '0');
        return sign + padded.substr(0, static_cast<size_t>(d.exponent)) + separator +
               padded.substr(static_cast<size_t>(d.exponent), 4);
    }
    // In units of 1e-4: drop 13 - exponent digits, half-up on the first one dropped.
    int dropped = 13 - d.exponent;
    std::uint64_t units = dropped > 19 ? 0 : digits / power_of_ten(dropped);
    int first_dropped = dropped > 18 ? 0 : static_cast<int>((digits / power_of_ten(dropped - 1)) % 10);
    if (first_dropped >= 5) units += 1;
    std::string fraction = std::to_string(units % 10000);
    return sign + std::to_string(units / 10000) + separator + std::string(4 - fraction.size(), '0') +
           fraction;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 8) return 0;
    std::uint64_t bits;
    std::memcpy(&bits, data, 8);
    double v = std::bit_cast<double>(bits);
    if (std::isnan(v)) return 0;  // a trap, tested end to end
    decimal_separator = size > 8 && (data[8] & 1) ? ',' : '.';
    std::string got(format_four_decimals(v).view());
    std::string expected = reference_text(v, decimal_separator);
    if (got != expected || got.size() > 23) {
        std::fprintf(stderr, "%a: got %s, expected %s\n", v, got.c_str(), expected.c_str());
        std::abort();
    }
    return 0;
}
