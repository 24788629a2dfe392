// The console conventions shared by the four exercise programs, as a
// program meets them: standard input with its entries, standard output with
// its write statements, the check that follows every console operation and
// the normal end. How they work (the records, the steps of an entry, the
// fatal stop and its reports, the platform layer) is the library's own
// business, behind console/console_internal.hpp.
//
// Everything here is process-wide state with a single user, the program's
// one thread. The operations are deliberately small and plain; a program
// reads as a straight sequence of them, each followed by check_io().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// ---------------------------------------------------------------------------
// Start-up and the end.

// Binds the standard handles with empty buffers, clears the result code and
// sets the floating-point control. The first step of every program.
void start_console();

// Ends the run through the fatal stop, with the report of the program's
// style, when the last console operation failed. The report names the
// place of the call.
void check_io();

// Hands over what both channels still hold and ends the process with exit
// status 0.
[[noreturn]] void normal_end();

// ---------------------------------------------------------------------------
// Standard input.

std::int64_t read_integer();
double read_real();
void skip_line();

// For a dialogue that cannot go on without entries: when the last entry met
// the end of input or the end mark, the check that follows stops the run
// (reading past the end of input).
void refuse_end_of_input();

// ---------------------------------------------------------------------------
// Standard output. A write statement is one or more write_text and
// write_integer calls, then end_write (no line end) or end_line (13 10);
// its bytes reach the system at its end.

struct output_channel;
extern output_channel standard_output;

void write_text(output_channel& channel, std::string_view text);
// A text that carries a code page is converted to the channel's first, when
// the two differ and the text is not plain ASCII.
struct text_in_code_page {
    std::string_view text;
    std::uint32_t code_page;
};
void write_text(output_channel& channel, text_in_code_page text);
void write_integer(output_channel& channel, std::int64_t value);
void end_write(output_channel& channel);
void end_line(output_channel& channel);

// The code page of texts made from the user's regional settings (the
// system's ANSI code page); 0 where the system has no code pages and texts
// pass unchanged.
std::uint32_t text_code_page();

// The decimal separator of the user's regional settings when it is one
// byte, otherwise '.'. The numeric conventions of the process itself stay
// those of the C locale.
char user_decimal_separator();

// ---------------------------------------------------------------------------
// The clock: milliseconds since system start, low 32 bits.

std::uint32_t tick_count();

// ---------------------------------------------------------------------------
// Floating-point steps. A step that may fault is written
// check_fp(step): the step is complete before anything after it starts, so
// that steps fault in the order the program writes them, and the run ends
// at the step's own line when it faulted. A processor that traps the
// faults under the floating-point control stops at the faulting
// instruction itself, and check_fp costs nothing there; where the processor
// does not trap (a 64-bit ARM core without trap enables, a processor with
// floating-point flags alone) it is a call that tests the floating-point
// flags and enters the fatal stop, at its own return address, with the
// fault they show. Its argument is the step's result, so that no part of
// the step can move after the test. The build takes the processor's
// floating_point_steps.hpp.
#include "floating_point_steps.hpp"

// ---------------------------------------------------------------------------
// Comparisons with zero that treat a NaN as an invalid operation, which
// traps under the floating-point control (x == 0.0 would not). Negative
// zero counts as zero; a subnormal does not.

bool is_zero(double x);
bool is_negative(double x);
bool is_positive(double x);
