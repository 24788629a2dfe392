// The text of a root: fixed notation with one integer digit at least and
// exactly four decimals, written with the user's decimal separator.
// Magnitudes of 1e17 and more take the general form (1.5E20), and the
// infinities read "+Inf" and "-Inf". The separator comes from the regional
// settings, and so the text is in their code page, text_code_page().
#pragma once

#include "console.hpp"

// The user's decimal separator, one byte; set once at start-up by
// load_decimal_separator() and only read afterwards.
extern char decimal_separator;

// Reads the separator from the user's numeric locale: '.' when it cannot
// be had as one byte. The numeric locale of the process stays "C".
void load_decimal_separator();

// The text of a root, at most 23 characters: a fixed buffer, so that the
// dialogue needs no memory beyond what it starts with.
using four_decimals_text = fixed_text<23>;

// The text of `v`, for the caller to write at once.
// The value is first written with 17 significant digits (correctly
// rounded), and those digits are then rounded half-up to four decimals.
// A NaN is an invalid floating-point operation: under the programs'
// floating-point control it traps here and ends the run.
four_decimals_text format_four_decimals(double v);
