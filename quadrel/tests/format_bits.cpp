// A test program: for each line of its input, the double whose bit pattern
// is the integer on that line, written as a root is written. It starts up
// as quadrel does (floating-point control, decimal separator, exception
// style), so the formatting meets the traps that it meets there.
#include <bit>
#include <cstdint>

#include "console_internal.hpp"
#include "four_decimals.hpp"

std::int64_t BITS;

int main() {
    start_console();
    load_decimal_separator();
    for (;;) {
        BITS = read_integer();
        check_io();
        if (entry_met_end) break;
        skip_line();
        check_io();
        write_text(standard_output, format_four_decimals(std::bit_cast<double>(BITS)));
        check_io();
        end_line(standard_output);
        check_io();
    }
    normal_end();
}
