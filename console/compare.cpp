// Comparisons of a double with zero for the programs. A plain `x == 0.0`
// compiles to a quiet compare that lets a NaN pass unnoticed; these use
// ordered compares only (< and >), which raise the invalid operation on a
// NaN, so that under the trapping floating-point control a NaN stops the
// program at its comparison. They stay out of line: the report of such a
// trap names the comparison here, then the line of the program that made it.
// Where the processor does not trap, the check of the comparison's flags
// on the same line names it just the same.
#include "console.hpp"

__attribute__((noinline)) bool is_zero(double x) { return check_fp(!(x < 0.0) && !(x > 0.0)); }

__attribute__((noinline)) bool is_negative(double x) { return check_fp(x < 0.0); }

__attribute__((noinline)) bool is_positive(double x) { return check_fp(x > 0.0); }
