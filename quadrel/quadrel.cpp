// quadrel: the real roots of a x^2 + b x + c = 0.
#include <cmath>

#include "console.hpp"
#include "four_decimals.hpp"

double A;
double B;
double C;
double DELTA;
double X1;
double X2;

// A floating-point step that may trap must be done, and trap, in the order
// the exercise writes it. The compiler may compute independent steps in any
// order; a result passed through here is complete before anything after it
// starts, and the memory clobber makes later steps read the coefficients
// afresh, after it.
static inline double done(double value) {
    asm volatile("" : "+x"(value) : : "memory");
    return value;
}

int main() {
    start_console();
    load_decimal_separator();

    write_text(standard_output, "a = ");
    check_io();
    end_write(standard_output);
    check_io();
    A = read_real();
    check_io();
    skip_line();
    check_io();

    write_text(standard_output, "b = ");
    check_io();
    end_write(standard_output);
    check_io();
    B = read_real();
    check_io();
    skip_line();
    check_io();

    write_text(standard_output, "c = ");
    check_io();
    end_write(standard_output);
    check_io();
    C = read_real();
    check_io();
    skip_line();
    check_io();

    if (is_zero(A)) {
        if (is_zero(B)) {
            write_text(standard_output, "pas de racine");
            check_io();
            end_line(standard_output);
            check_io();
        } else {
            // One write statement: the label stays buffered while the root
            // is computed and written.
            write_text(standard_output, "racine = ");
            check_io();
            write_text(standard_output, format_four_decimals(-C / B), text_code_page());
            check_io();
            end_line(standard_output);
            check_io();
        }
    } else {
        double four_a = done(4 * A);
        double four_a_c = done(four_a * C);
        double b_squared = done(B * B);
        DELTA = done(b_squared - four_a_c);

        if (is_negative(DELTA)) {
            write_text(standard_output, "Pas de racines reelles");
            check_io();
            end_line(standard_output);
            check_io();
        } else if (is_positive(DELTA)) {
            X1 = done((-B - std::sqrt(DELTA)) / (2 * A));
            X2 = done((std::sqrt(DELTA) + -B) / (2 * A));

            write_text(standard_output, "Deux racines :");
            check_io();
            end_line(standard_output);
            check_io();
            write_text(standard_output, "x1 = ");
            check_io();
            end_write(standard_output);
            check_io();
            write_text(standard_output, format_four_decimals(X1), text_code_page());
            check_io();
            end_line(standard_output);
            check_io();
            write_text(standard_output, "x2 = ");
            check_io();
            end_write(standard_output);
            check_io();
            write_text(standard_output, format_four_decimals(X2), text_code_page());
            check_io();
            end_line(standard_output);
            check_io();
        } else {
            X1 = done(-B / (2 * A));

            write_text(standard_output, "Racine double, x = ");
            check_io();
            end_write(standard_output);
            check_io();
            write_text(standard_output, format_four_decimals(X1), text_code_page());
            check_io();
            end_line(standard_output);
            check_io();
        }
    }

    skip_line();
    check_io();
    normal_end();
}
