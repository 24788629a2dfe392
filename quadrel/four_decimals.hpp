// The text of a root: fixed notation with one integer digit at least and
// exactly four decimals, written with the user's decimal separator.
// Magnitudes of 1e17 and more take the general form (1.5E20), and the
// infinities read "+Inf" and "-Inf". The separator comes from the regional
// settings, and so the text is in their code page, which it carries.
#pragma once

#include <cstdint>
#include <string_view>

#include "console.hpp"
#include "fixed_text.hpp"

// The user's decimal separator, one byte, and the code page it is in; set
// once at start-up by load_decimal_separator() and only read afterwards.
extern char decimal_separator;
extern std::uint32_t decimal_separator_code_page;

// Reads the separator from the user's numeric locale: '.' when it cannot
// be had as one byte. The numeric locale of the process stays "C".
void load_decimal_separator();

// The text of a root, at most 23 characters: a fixed buffer, so that the
// dialogue needs no memory beyond what it starts with. It is written with
// the code page of its separator.
struct four_decimals_text {
    fixed_text<23> text;
    std::uint32_t code_page = decimal_separator_code_page;

    void append(std::string_view part) { text.append(part); }
    void append_decimal(unsigned long value) { text.append_decimal(value); }
    std::string_view view() const { return text.view(); }
    operator text_in_code_page() const { return {text.view(), code_page}; }
};

// The text of `v`, for the caller to write at once.
// The value is first written with 17 significant digits (correctly
// rounded), and those digits are then rounded half-up to four decimals.
// A NaN is an invalid floating-point operation: under the programs'
// floating-point control it traps here and ends the run.
four_decimals_text format_four_decimals(double v);
