// The console conventions shared by the four exercise programs: standard
// input with its entries, the two output channels, the check that follows
// every console operation, the fatal stop and the normal end.
//
// Everything here is process-wide state with a single user, the program's
// one thread. The operations are deliberately small and plain; a program
// reads as a straight sequence of them, each followed by check_io().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// Result code of the console operations: 0 while nothing has failed, 106 for
// an entry that is not a number, 101 for a failed write, otherwise a
// translated read error. Only check_io() reads and clears it.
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

// The entries and the line discard.
std::int64_t read_integer();
double read_real();
void skip_line();

// For a dialogue that cannot go on without entries: when the last entry met
// the end of input or the end mark, stores 100 (reading past the end of
// input) in io_result, for the check that follows.
void refuse_end_of_input();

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
extern output_channel standard_output;
extern output_channel standard_error;

void write_text(output_channel& channel, std::string_view text);
// A text that carries a code page is converted to the channel's first, when
// the two differ and the text is not plain ASCII.
void write_text(output_channel& channel, std::string_view text, std::uint32_t code_page);
bool text_needs_conversion(std::string_view text, std::uint32_t text_code_page,
                           std::uint32_t channel_code_page);
void write_integer(output_channel& channel, std::int64_t value);
void end_write(output_channel& channel);
void end_line(output_channel& channel);
void hand_over(output_channel& channel);

// ---------------------------------------------------------------------------
// Comparisons with zero that treat a NaN as an invalid operation, which
// traps under the floating-point control (x == 0.0 would not). Negative
// zero counts as zero; a subnormal does not.

bool is_zero(double x);
bool is_negative(double x);
bool is_positive(double x);

// ---------------------------------------------------------------------------
// The check, the fatal stop and the normal end.

enum class report_style { plain, exception };

// Fixed when a program is built: it links console_plain or console_exception.
extern const report_style program_report_style;

struct error_record {
    std::uint16_t code;
    std::uintptr_t address;
    void* frame;
};
extern error_record fatal_error;

// Binds the standard handles with empty buffers, clears io_result and sets
// the floating-point control. The first step of every program.
void start_console();

// Ends the run through fatal_stop when io_result is set. The error address
// is the return address into the calling routine, the error frame its frame.
void check_io();

// Writes the report of the program's style and ends the process.
// `at_trap` tells that the address is the faulting instruction itself
// rather than a return address.
[[noreturn]] void fatal_stop(std::uint16_t code, std::uintptr_t address,
                             void* frame, bool at_trap = false);

[[noreturn]] void normal_end();

// A text of fixed capacity, for the report, which must come out when no
// memory is left to allocate; what does not fit is cut off.
template <std::size_t capacity>
struct fixed_text {
    char bytes[capacity];
    std::size_t length = 0;

    void append(std::string_view text) {
        for (char c : text)
            if (length < capacity) bytes[length++] = c;
    }
    void append_decimal(unsigned long value, int least_digits = 1) {
        char digits[20];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (int pad = count; pad < least_digits; ++pad) append("0");
        while (count > 0) append(std::string_view(&digits[--count], 1));
    }
    std::string_view view() const { return {bytes, length}; }
    operator std::string_view() const { return view(); }
};

// One back-trace line: two blanks, "$", 16 hex digits, then routine, line
// and source file where the line information knows them. A return address
// is looked up one byte back, so that it names the line of the call.
using frame_text = fixed_text<256>;
frame_text frame_line(std::uintptr_t address, bool is_return_address = true);
