// pairdown: the greatest common divisor of two whole numbers, by repeated
// subtraction of the smaller from the larger.
#include <cstdint>

#include "console.hpp"

std::int32_t A;
std::int32_t B;
std::int64_t PGCD;

// For entries the subtraction cannot bring to an end (unequal values, one
// of them 0 or negative): the divisor of their magnitudes, gcd(x, 0) = |x|.
static std::int64_t divisor_of_magnitudes(std::int64_t x, std::int64_t y) {
    x = x < 0 ? -x : x;
    y = y < 0 ? -y : y;
    while (y != 0) {
        std::int64_t rest = x % y;
        x = y;
        y = rest;
    }
    return x;
}

int main() {
    start_console();

    write_text(standard_output, "a = ");
    check_io();
    end_write(standard_output);
    check_io();
    A = static_cast<std::int32_t>(read_integer());
    check_io();
    skip_line();
    check_io();

    write_text(standard_output, "b = ");
    check_io();
    end_write(standard_output);
    check_io();
    B = static_cast<std::int32_t>(read_integer());
    check_io();
    skip_line();
    check_io();

    if (A != B && (A <= 0 || B <= 0)) {
        PGCD = divisor_of_magnitudes(A, B);
    } else {
        while (A != B) {
            if (A > B)
                A = A - B;
            else
                B = B - A;
        }
        PGCD = A;
    }

    write_text(standard_output, "PGCD = ");
    check_io();
    end_write(standard_output);
    check_io();
    write_integer(standard_output, PGCD);
    check_io();
    end_line(standard_output);
    check_io();

    skip_line();
    check_io();
    normal_end();
}
