// A program built only for the tests: it links the console library in the
// exception report style (and, as plain_probe, in the plain style), reads
// the operation a test asks for and its real entries, and performs it, so
// that the tests meet real floating-point traps, failed checks and their
// reports in a real process.
//
// Input, one entry a line: the number of the operation, then its operands.
//   1 x      the entry x itself
//   2 x y    x * y          3 x y   x / y          4 x y   x - y
//   5 x      is_zero(x)     6 x     is_negative(x) 7 x     is_positive(x)
//   8 n      stop with the code n through the check
//   9 x y    x * y, twenty calls deep
// The result is written as "= " and its 64 bits in hexadecimal. The "= " is
// buffered before the operation and its statement ended only after it, so a
// trap leaves it for the fatal stop to hand over.
//
// The tests find the lines marked "probe:" below in this file.
#include <bit>
#include <cstdint>

#include "console_internal.hpp"

std::int64_t OPERATION;
std::int64_t CODE;
double X;
double Y;
double R;

__attribute__((noipa)) double multiply(double x, double y) {
    return check_fp(x * y);  // probe: multiply
}

__attribute__((noipa)) double divide(double x, double y) {
    return check_fp(x / y);  // probe: divide
}

__attribute__((noipa)) double subtract(double x, double y) {
    return check_fp(x - y);  // probe: subtract
}

__attribute__((noipa)) double multiply_deep(int depth, double x, double y) {
    if (depth == 0) return multiply(x, y);
    return multiply_deep(depth - 1, x, y);  // probe: descend
}

static void write_bits(double value) {
    static const char hex_digits[] = "0123456789ABCDEF";
    char text[16];
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    for (int at = 15; at >= 0; --at, bits >>= 4) text[at] = hex_digits[bits & 15];
    write_text(standard_output, std::string_view(text, 16));
}

int main() {
    start_console();

    OPERATION = read_integer();
    check_io();
    skip_line();
    check_io();

    if (OPERATION == 8) {
        CODE = read_integer();
        check_io();
        skip_line();
        check_io();
        io_result = static_cast<std::uint16_t>(CODE);
        check_io();  // probe: requested code
    }

    X = read_real();
    check_io();  // probe: read x
    skip_line();
    check_io();
    if (OPERATION == 2 || OPERATION == 3 || OPERATION == 4 || OPERATION == 9) {
        Y = read_real();
        check_io();  // probe: read y
        skip_line();
        check_io();
    }

    write_text(standard_output, "= ");
    check_io();
    if (OPERATION == 1) R = X;
    if (OPERATION == 2) R = multiply(X, Y);
    if (OPERATION == 3) R = divide(X, Y);
    if (OPERATION == 4) R = subtract(X, Y);
    if (OPERATION == 5) R = is_zero(X) ? 1 : 0;  // probe: is_zero
    if (OPERATION == 6) R = is_negative(X) ? 1 : 0;  // probe: is_negative
    if (OPERATION == 7) R = is_positive(X) ? 1 : 0;  // probe: is_positive
    if (OPERATION == 9) R = multiply_deep(20, X, Y);
    write_bits(R);
    check_io();
    end_line(standard_output);
    check_io();

    skip_line();
    check_io();
    normal_end();
}
