// Real tokens against a model written from scratch: an independent reading
// of the form, the 19-digit rule applied to the digit string, and a check
// of the double by exact comparison with the half-way points around it
// (the double is correct when the decimal value lies between them, a value
// on a half-way point going to the even neighbour). The token is converted
// under the programs' floating-point control: a conversion that trapped
// would end the run.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console_internal.hpp"
#include "trapping_floating_point.hpp"

namespace {

// ---- exact arithmetic on non-negative integers ----------------------------

using natural = std::vector<std::uint32_t>;  // least significant limb first

void times(natural& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : n) {
        std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) n.push_back(static_cast<std::uint32_t>(carry));
}

natural from(std::uint64_t value) {
    natural n{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
    return n;
}

void times_power(natural& n, std::uint32_t base, int count) {
    for (int i = 0; i < count; ++i) times(n, base);
}

int compare(natural a, natural b) {
    while (!a.empty() && a.back() == 0) a.pop_back();
    while (!b.empty() && b.back() == 0) b.pop_back();
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Compares digits x 10^exponent with odd x 2^power.
int compare_with(std::uint64_t digits, int exponent, std::uint64_t odd, int power) {
    natural left = from(digits), right = from(odd);
    times_power(exponent >= 0 ? left : right, 10, exponent >= 0 ? exponent : -exponent);
    times_power(power >= 0 ? right : left, 2, power >= 0 ? power : -power);
    return compare(left, right);
}

// ---- the model --------------------------------------------------------------

enum class shape { invalid, infinity, not_a_number, number };

struct reading {
    shape kind = shape::invalid;
    bool negative = false;
    std::string digits;  // mantissa digits, point removed
    long point = 0;      // digits before the point
    long exponent = 0;   // saturated far beyond any double
};

bool equal_letters(const std::string& text, size_t from, const char* word) {
    if (text.size() - from != 3) return false;
    for (int i = 0; i < 3; ++i)
        if ((text[from + i] | 0x20) != word[i]) return false;
    return true;
}

reading read_form(const std::string& token) {
    reading r;
    size_t at = 0;
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) r.negative = token[at++] == '-';
    if (at == token.size()) return r;  // empty, or a sign alone
    auto digit = [&](size_t i) { return i < token.size() && token[i] >= '0' && token[i] <= '9'; };
    char next = token[at];
    if (!digit(at) && next != '.' && next != 'e' && next != 'E') {
        if (equal_letters(token, at, "inf")) r.kind = shape::infinity;
        if (equal_letters(token, at, "nan")) r.kind = shape::not_a_number;
        return r;
    }
    while (digit(at)) r.digits += token[at++];
    r.point = static_cast<long>(r.digits.size());
    if (at < token.size() && token[at] == '.') {
        at += 1;
        while (digit(at)) r.digits += token[at++];
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        at += 1;
        bool negative_exponent = false, signed_exponent = false;
        if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
            negative_exponent = token[at++] == '-';
            signed_exponent = true;
        }
        if (!digit(at) && !signed_exponent) return r;
        while (digit(at)) {
            if (r.exponent < 100000000) r.exponent = r.exponent * 10 + (token[at] - '0');
            at += 1;
        }
        if (negative_exponent) r.exponent = -r.exponent;
    }
    if (at != token.size()) return r;
    r.kind = shape::number;
    return r;
}

// The double the model expects, checked against `got` bit for bit.
bool number_is_right(const reading& r, double got) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(got);
    bool got_negative = bits >> 63;
    if (got_negative != r.negative) return false;
    std::uint64_t magnitude_bits = bits & ~(std::uint64_t{1} << 63);

    // Significant digits, then the 19-digit rule.
    size_t first = r.digits.find_first_not_of('0');
    if (first == std::string::npos) return magnitude_bits == 0;
    std::string significant = r.digits.substr(first);
    long scale = r.point - static_cast<long>(first) - static_cast<long>(significant.size());
    std::uint64_t digits = 0;
    for (size_t i = 0; i < significant.size() && i < 19; ++i) digits = digits * 10 + (significant[i] - '0');
    if (significant.size() > 19) {
        char twentieth = significant[19];
        bool later = significant.find_first_not_of('0', 20) != std::string::npos;
        bool up = twentieth > '5' || (twentieth == '5' && (later || digits % 2 == 1));
        scale += static_cast<long>(significant.size()) - 19;
        digits += up ? 1 : 0;
    }
    long exponent = scale + r.exponent;  // value = digits x 10^exponent

    // Far outside the range the outcome needs no arithmetic.
    const std::uint64_t infinity = 0x7FF0000000000000;
    if (exponent > 330) return magnitude_bits == infinity;
    if (exponent < -360) return magnitude_bits == 0;

    int e = static_cast<int>(exponent);
    if (magnitude_bits == infinity) {
        // At least the half-way point between the largest double and 2^1024.
        return compare_with(digits, e, (std::uint64_t{1} << 54) - 1, 970) >= 0;
    }
    if (magnitude_bits > infinity) return false;
    std::uint64_t field = magnitude_bits >> 52;
    std::uint64_t m = magnitude_bits & ((std::uint64_t{1} << 52) - 1);
    int k = field == 0 ? -1074 : static_cast<int>(field) - 1075;
    if (field != 0) m |= std::uint64_t{1} << 52;
    // got = m x 2^k; the half-way points are (2m - 1) x 2^(k-1) and (2m + 1) x 2^(k-1),
    // except that below a power of two the lower neighbour is closer.
    bool even = m % 2 == 0;
    int above = compare_with(digits, e, 2 * m + 1, k - 1);
    if (above > 0 || (above == 0 && !even)) return false;
    if (m == 0) return true;  // zero: nothing below to compare with
    int below;
    if (m == (std::uint64_t{1} << 52) && field > 1)
        below = compare_with(digits, e, 4 * m - 1, k - 2);
    else
        below = compare_with(digits, e, 2 * m - 1, k - 1);
    return below > 0 || (below == 0 && even);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0 || size > 255) return 0;
    std::string token(reinterpret_cast<const char*>(data), size);
    reading expected = read_form(token);
    double got = 0;
    bool valid;
    {
        trapping_floating_point traps;
        valid = parse_real(data, static_cast<int>(size), got);
    }
    std::uint64_t bits = std::bit_cast<std::uint64_t>(got);
    bool right;
    switch (expected.kind) {
    case shape::invalid: right = !valid && bits == 0; break;
    case shape::infinity: right = valid && bits == (expected.negative ? 0xFFF0000000000000 : 0x7FF0000000000000); break;
    case shape::not_a_number: right = valid && bits == 0xFFF8000000000000; break;
    case shape::number: right = valid && number_is_right(expected, got); break;
    }
    if (!right) {
        std::fprintf(stderr, "token \"%s\": valid %d, bits %016llx\n", token.c_str(), valid,
                     static_cast<unsigned long long>(bits));
        std::abort();
    }
    return 0;
}
