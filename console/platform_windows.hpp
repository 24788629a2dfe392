// The decisions of the Windows side of the console library, kept apart
// from the calls that feed them so that they can be tested on their own,
// including the cases a test machine cannot produce for real (a console on
// a Unicode code page, a combined floating-point fault).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform.hpp"

// Whether a hand-over counts as complete: the write call succeeded and
// wrote every byte, or it wrote fewer on a console whose output code page
// is a Unicode one (such a console counts characters, not bytes).
// `is_console` is asked only for a short write.
bool windows_hand_over_complete(bool call_succeeded, std::uint32_t written, std::uint32_t size,
                                bool (*is_console)(), std::uint32_t console_code_page);

// Whether the console's output code page is one on which it counts
// characters rather than bytes.
bool windows_unicode_code_page(std::uint32_t code_page);

// The kind of a floating-point exception; for the combined faults, from the
// SSE status flags of its context. None for an exception that is no
// arithmetic fault.
floating_point_fault windows_trap_kind(std::uint32_t exception_code, std::uint32_t mxcsr);

// The decimal separator from the answer of the locale query: its first
// byte when the query succeeded (its result, the number of characters
// written, is above 0) and the setting is not empty, otherwise '.'.
char windows_decimal_separator(int query_result, const char* answer);

// What one read of standard input gave: bytes (possibly none, at the end
// of input), a failure with its error number, a console read cut short by
// Ctrl+C or Ctrl+Break as an older console tells it (error 995), after
// which the process ends as the system ends a console program on Ctrl+C,
// or an empty console read: the end of input, or Ctrl+C as a newer console
// answers it (success, no error), whose handler comes a moment after the
// read. `is_console` is asked only for an empty read.
enum class windows_read_outcome { delivered, failed, interrupted, perhaps_interrupted };
windows_read_outcome windows_read_result(bool call_succeeded, std::uint32_t got,
                                         std::uint32_t last_error, bool (*is_console)());

// The exit status a code ends the process with: the code itself, but for
// 259, which a parent that polls takes for "still running" (STILL_ACTIVE):
// that one exits with 255, the status a code too large for the narrower
// exit statuses of other systems gets.
std::uint32_t windows_exit_status(unsigned code);

// The address in the image as linked, for the debug information, from its
// address in the running image: 0, no address to look up, when the base it
// was linked for is unknown (`link_time_base` 0).
std::uintptr_t windows_link_time_address(std::uintptr_t address, std::uintptr_t run_time_base,
                                         std::uintptr_t link_time_base);

// The base an image was linked for, read from the header of its file at
// `path`; 0 when the file cannot be read or is no 64-bit image.
std::uintptr_t windows_link_time_base(const wchar_t* path);

// `path`, as the loader gives it, in a form the file calls open: with the
// long-path prefix when it is longer than MAX_PATH (\\?\, \\?\UNC\ for
// a share, and \\?\ in place of the device prefix \\.\), into `into` of
// `capacity` units with its terminator. Its length, 0 when it does not fit.
std::size_t windows_openable_path(std::wstring_view path, wchar_t* into, std::size_t capacity);

// The running image's own file, by its full wide path in that form; null
// when it cannot be had.
extern "C" const wchar_t* windows_own_image_path();
// Its name in UTF-8, for the line information's messages.
extern "C" const char* windows_own_image_name();

// The wide name of a file the line information opens by `name`, in UTF-8:
// the image's own path itself when `name` is the image's name
// (`image_name`), so that a folder name UTF-8 cannot carry survives;
// otherwise `name` converted into `into` (`capacity` units). Null when it
// is no UTF-8.
const wchar_t* windows_wide_file_name(const char* name, const char* image_name,
                                      const wchar_t* image_path, wchar_t* into, int capacity);
// The same for the running image (cmake/libbacktrace/open_file.c).
extern "C" const wchar_t* windows_file_to_open(const char* name);
