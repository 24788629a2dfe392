// divsweep: whether a whole number is prime, by trying every candidate
// divisor from 2 to N - 1; when it is not, its smallest and largest divisor.
#include <cstdint>

#include "console.hpp"
#include "divisor_scan.hpp"

std::int32_t N;
std::int32_t I;
std::int32_t MINDIV;
std::int32_t MAXDIV;
bool EXISTE_DIV;

int main() {
    start_console();

    write_text(standard_output, "saisir n = ");
    check_io();
    end_write(standard_output);
    check_io();
    N = static_cast<std::int32_t>(read_integer());
    check_io();
    skip_line();
    check_io();

    EXISTE_DIV = false;
    MINDIV = 0;
    // For I from 2 to N - 1, every one of them: when I divides N,
    // EXISTE_DIV := true, MINDIV := I if it is still 0, MAXDIV := I.
    // Nothing is tried when N is 2 or less.
    scan_divisors(N, I, MINDIV, MAXDIV, EXISTE_DIV);

    if (!EXISTE_DIV) {
        write_integer(standard_output, N);
        check_io();
        write_text(standard_output, " est premier");
        check_io();
        end_line(standard_output);
        check_io();
    } else {
        write_integer(standard_output, N);
        check_io();
        write_text(standard_output, " n'est pas premier, ses diviseurs min et max sont ");
        check_io();
        end_line(standard_output);
        check_io();
        write_text(standard_output, "min = ");
        check_io();
        write_integer(standard_output, MINDIV);
        check_io();
        end_line(standard_output);
        check_io();
        write_text(standard_output, "max = ");
        check_io();
        write_integer(standard_output, MAXDIV);
        check_io();
        end_line(standard_output);
        check_io();
    }

    skip_line();
    check_io();
    normal_end();
}
