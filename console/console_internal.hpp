// The workings of the console library, for its own files and its tests:
// the input record and the steps every entry is made of, the parsers, the
// error-number table, the output channels and their hand-over, the result
// codes, the fatal stop with its error record, and the back-trace lines.
// A program sees only console.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console.hpp"
#include "fixed_text.hpp"
#include "platform.hpp"

// ---------------------------------------------------------------------------
// Result codes. io_result is 0 while nothing has failed; a failed read
// leaves its translated error number (translate_error_number); the other
// codes of the console operations and of the floating-point traps are
// these.
namespace result_code {
constexpr std::uint16_t read_past_end = 100;  // refuse_end_of_input
constexpr std::uint16_t disk_full = 101;      // a failed write
constexpr std::uint16_t invalid_input = 106;  // an entry that is not a number
constexpr std::uint16_t division_by_zero = 200;
constexpr std::uint16_t overflow = 205;
constexpr std::uint16_t invalid_operation = 207;
}  // namespace result_code

// The exception style ends every fatal stop with this status, whatever the
// code; the plain style ends with the code itself.
constexpr unsigned exception_exit_status = 217;

// The code a floating-point fault is reported with.
std::uint16_t fault_code(floating_point_fault fault);

// Only check_io() reads and clears it.
extern std::uint16_t io_result;

// ---------------------------------------------------------------------------
// Standard input.

constexpr int input_buffer_size = 256;
constexpr int token_capacity = 255;
constexpr unsigned char end_mark = 26;  // behaves as end of input, never consumed

struct input_record {
    int handle;
    unsigned char input_buffer[input_buffer_size];
    std::int64_t buffer_pos;  // next unread byte
    std::int64_t buffer_end;  // number of valid bytes
};
extern input_record standard_input;

// The text of the entry being read: at most 255 bytes above 32.
struct token_record {
    unsigned char text[token_capacity];
    int length;
};
extern token_record entry_token;

// Set by each entry: true when the entry found
// input ended or the end mark where the entry should have begun.
extern bool entry_met_end;

// The steps the entries are built of.
void refill();
bool start_input_operation();  // false: the operation must do nothing more
bool input_ended();            // the buffer is empty
bool at_end_mark();            // the current byte is the end mark
bool advance(bool collecting);  // false: there was no byte to take
bool skip_blanks();             // false: "nothing" (ended or end mark at once)
void collect_token();

// The integer form of an entry token; false when the token lacks that form.
bool parse_integer(const unsigned char* text, int length, std::int64_t& value);

// The real form of an entry token; false when the token lacks that form.
// Executes no floating-point operation, so it never traps.
bool parse_real(const unsigned char* text, int length, double& value);

// Read-error numbers, in the numbering of the platform layer, become result
// codes through this table.
std::uint16_t translate_error_number(std::uint32_t error_number);

// ---------------------------------------------------------------------------
// Output channels.

constexpr int output_buffer_size = 256;

struct output_channel {
    int handle;
    unsigned char buffer[output_buffer_size];
    int fill;
};
extern output_channel standard_error;

// `text`, in code page `code_page`, converted to the channel's first where
// they differ and the text is not plain ASCII.
void write_text(output_channel& channel, std::string_view text, std::uint32_t code_page);
// Whether a text in `text_code_page` must be converted for a channel in
// `channel_code_page`.
bool text_needs_conversion(std::string_view text, std::uint32_t text_code_page,
                           std::uint32_t channel_code_page);
// Writes `text` converted from code page `from` into `to`, part by part, so
// that a text of any length goes through the fixed buffers of the
// conversion; a part the system cannot convert is written as it is.
void write_converted(output_channel& channel, std::string_view text, std::uint32_t from,
                     std::uint32_t to);
void hand_over(output_channel& channel);

// ---------------------------------------------------------------------------
// The fatal stop.

enum class report_style { plain, exception };

// Fixed when a program is built: it links console_plain or console_exception.
extern const report_style program_report_style;

struct error_record {
    std::uint16_t code;
    std::uintptr_t address;
    void* frame;
    bool at_trap;  // the address is the faulting instruction, not a return address
};
extern error_record fatal_error;

// Writes the report of the program's style and ends the process.
// `at_trap` tells that the address is the faulting instruction itself
// rather than a return address.
[[noreturn]] void fatal_stop(std::uint16_t code, std::uintptr_t address,
                             void* frame, bool at_trap = false);

// The report of the error record in the program's style, then the end of
// the process with its exit status.
[[noreturn]] void write_report();

// One back-trace line: two blanks, "$", 16 hex digits, then routine, line
// and source file where the line information knows them. A return address
// is looked up one byte back, so that it names the line of the call.
using frame_text = fixed_text<256>;
frame_text frame_line(std::uintptr_t address, bool is_return_address = true);
