// quadrel: the real roots of a x^2 + b x + c = 0.
#include <cmath>

#include "console.hpp"
#include "four_decimals.hpp"

// Reads three coefficients, one per line, and chooses the case to print: no root, one root of a
// linear equation, or the outcome given by the sign of the discriminant. Arithmetic results pass
// through check_fp and console calls are followed by check_io, so a failure stops the run near its
// cause.
double A;
double B;
double C;
double DELTA;
double X1;
double X2;

int main() {
    start_console();
    // Must come before the first root is formatted, which takes its separator and code page from
    // what is loaded here.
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

    // With A zero the equation is linear, and the divisions by 2 * A below would fail.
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
            write_text(standard_output, format_four_decimals(check_fp(-C / B)));
            check_io();
            end_line(standard_output);
            check_io();
        }
    } else {
        // For 1, -3, 2 the steps give 4, 8 and 9, so DELTA is 1 and the roots are 1 and 2.
        double four_a = check_fp(4 * A);
        double four_a_c = check_fp(four_a * C);
        double b_squared = check_fp(B * B);
        DELTA = check_fp(b_squared - four_a_c);

        if (is_negative(DELTA)) {
            write_text(standard_output, "Pas de racines reelles");
            check_io();
            end_line(standard_output);
            check_io();
        } else if (is_positive(DELTA)) {
            // Both roots are computed before anything is printed. X1 is the smaller only when A is
            // positive: -1, 3, -2 gives 2, then 1.
            X1 = check_fp((-B - std::sqrt(DELTA)) / (2 * A));
            X2 = check_fp((std::sqrt(DELTA) + -B) / (2 * A));

            write_text(standard_output, "Deux racines :");
            check_io();
            end_line(standard_output);
            check_io();
            write_text(standard_output, "x1 = ");
            check_io();
            end_write(standard_output);
            check_io();
            write_text(standard_output, format_four_decimals(X1));
            check_io();
            end_line(standard_output);
            check_io();
            write_text(standard_output, "x2 = ");
            check_io();
            end_write(standard_output);
            check_io();
            write_text(standard_output, format_four_decimals(X2));
            check_io();
            end_line(standard_output);
            check_io();
        } else {
            // The square root term vanishes here: 1, -4, 4 gives 4 / 2 = 2. X2 is left untouched.
            X1 = check_fp(-B / (2 * A));

            write_text(standard_output, "Racine double, x = ");
            check_io();
            end_write(standard_output);
            check_io();
            write_text(standard_output, format_four_decimals(X1));
            check_io();
            end_line(standard_output);
            check_io();
        }
    }

    // Waits for one more line, so the result stays visible until the user answers.
    skip_line();
    check_io();
    normal_end();
}
