// The decisions of the Windows side of the console library, kept apart
// from the calls that feed them so that they can be tested on their own,
// including the cases a test machine cannot produce for real (a console on
// a Unicode code page, a combined floating-point fault).
#pragma once

#include <cstdint>

// Whether a hand-over counts as complete: the write call succeeded and
// wrote every byte, or it wrote fewer on a console whose output code page
// is a Unicode one (such a console counts characters, not bytes).
// `is_console` is asked only for a short write.
bool windows_hand_over_complete(bool call_succeeded, std::uint32_t written, std::uint32_t size,
                                bool (*is_console)(), std::uint32_t console_code_page);

// Whether the console's output code page is one on which it counts
// characters rather than bytes.
bool windows_unicode_code_page(std::uint32_t code_page);

// The code of a floating-point exception (207 invalid operation, 205
// overflow, 200 division by zero); for the combined faults, from the SSE
// status flags of its context. 0 for an exception that is no arithmetic
// fault.
std::uint16_t windows_trap_code(std::uint32_t exception_code, std::uint32_t mxcsr);

// The decimal separator from the answer of the locale query: its first
// byte when the query succeeded (its result, the number of characters
// written, is above 0), otherwise '.'.
char windows_decimal_separator(int query_result, const char* answer);
