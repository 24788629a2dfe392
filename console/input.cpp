// Standard input: the 256-byte record, the steps every entry is made of,
// the integer entry and the line discard.
#include "console_internal.hpp"
#include "platform.hpp"

// Turns standard input into integer entries and line discards, one record at a time. An operation
// starts with start_input_operation, which refuses to run while io_result holds an error and
// refills a used-up record; the byte steps then move through it, refilling as they empty it. An
// entry skips blanks, collects a token and parses it. Failures are left in io_result and an entry
// without data in entry_met_end, and the caller gets 0.
std::uint16_t io_result = 0;
input_record standard_input = {0, {}, 0, 0};
token_record entry_token = {{}, 0};
bool entry_met_end = false;

namespace {

bool is_blank(unsigned char byte) { return byte <= 32 && byte != end_mark; }

// Valid only while input_ended() is false; callers test that first.
unsigned char current_byte() {
    return standard_input.input_buffer[standard_input.buffer_pos];
}

}  // namespace

std::uint16_t translate_error_number(std::uint32_t error_number) {
    if (error_number < 19) return static_cast<std::uint16_t>(error_number);
    // 19 to 31 become 150 to 162.
    if (error_number <= 31) return static_cast<std::uint16_t>(error_number + 131);
    switch (error_number) {
    case 32: return 5;
    case 112: return result_code::disk_full;
    case 145: return 5;
    case 183: return 5;
    case 206: return 3;
    default: return static_cast<std::uint16_t>(error_number);
    }
}

// Replaces the whole record, so it may run only once every byte is taken. A read of 0 bytes leaves
// position and end both 0, which input_ended() reports as the end.
void refill() {
    std::uint32_t error_number = 0;
    long got = platform_read(standard_input.handle, standard_input.input_buffer,
                             input_buffer_size, &error_number);
    standard_input.buffer_pos = 0;
    if (got >= 0) {
        standard_input.buffer_end = got;
        return;
    }
    // A failed read delivers nothing. A broken pipe is only end of input;
    // any other failure is end of input with its code left for the check.
    standard_input.buffer_end = 0;
    if (error_number != platform_broken_pipe)
        io_result = translate_error_number(error_number);
}

bool input_ended() { return standard_input.buffer_pos >= standard_input.buffer_end; }

bool at_end_mark() { return !input_ended() && current_byte() == end_mark; }

// True does not promise a byte: at a plain end of input it still succeeds, so callers test
// input_ended() themselves.
bool start_input_operation() {
    if (io_result != 0) return false;
    if (input_ended()) {
        refill();
        if (io_result != 0) return false;
    }
    return true;
}

// Refilling right after the last byte lets callers look at the next one across a record boundary.
// The end mark is never taken, so later entries meet it again.
bool advance(bool collecting) {
    if (input_ended() || current_byte() == end_mark) return false;
    // No bound is tested here; collect_token resets the length and keeps it below token_capacity.
    if (collecting) entry_token.text[entry_token.length++] = current_byte();
    standard_input.buffer_pos += 1;
    if (input_ended()) refill();
    return true;
}

// True even when the blanks run up to the end or the end mark, hence the further tests in
// read_integer.
bool skip_blanks() {
    if (input_ended() || current_byte() == end_mark) return false;
    while (is_blank(current_byte())) {
        advance(false);
        if (input_ended() || current_byte() == end_mark) break;
    }
    return true;
}

// The byte that ends the token stays unread; so does the rest of a token longer than
// token_capacity, for the next entry.
void collect_token() {
    entry_token.length = 0;
    while (entry_token.length < token_capacity) {
        if (!advance(true)) return;
        if (input_ended() || current_byte() <= 32) return;
    }
}

namespace {

int digit_value(unsigned char byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    // Above every base, so parse_integer rejects it.
    return 99;
}

}  // namespace

bool parse_integer(const unsigned char* text, int length, std::int64_t& value) {
    int at = 0;
    bool negative = false;
    if (at < length && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        at += 1;
    }
    unsigned base = 10;
    if (at < length) {
        unsigned char mark = text[at];
        if (mark == '$' || mark == 'x' || mark == 'X') {
            base = 16;
            at += 1;
        } else if (mark == '0' && at + 1 < length && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
            base = 16;
            at += 2;
        } else if (mark == '%') {
            base = 2;
            at += 1;
        } else if (mark == '&') {
            base = 8;
            at += 1;
        }
    }
    if (at == length) return false;  // no digit at all

    // Decimal entries carry their sign within the signed range; the other
    // bases fill all 64 bits and are read as two's complement.
    std::uint64_t limit = base != 10 ? UINT64_MAX
                          : negative ? std::uint64_t{1} << 63
                                     : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    for (; at < length; at += 1) {
        unsigned digit = static_cast<unsigned>(digit_value(text[at]));
        if (digit >= base) return false;
        // Tested before multiplying, which could wrap. With 922337203685477580 so far and limit
        // 2^63 - 1, a next digit 7 passes, but 8 lowers the quotient to ...579 and is refused;
        // after a minus sign 8 passes.
        if (magnitude > (limit - digit) / base) return false;
        magnitude = magnitude * base + digit;
    }
    // "-$1" gives all ones, read as -1.
    if (negative) magnitude = 0 - magnitude;  // modulo 2^64
    value = static_cast<std::int64_t>(magnitude);
    return true;
}

std::int64_t read_integer() {
    entry_met_end = false;
    if (!start_input_operation()) return 0;
    if (!skip_blanks() || input_ended() || at_end_mark()) {
        entry_met_end = true;
        return 0;
    }
    collect_token();
    std::int64_t value = 0;
    if (!parse_integer(entry_token.text, entry_token.length, value)) {
        io_result = result_code::invalid_input;
        return 0;
    }
    return value;
}

void skip_line() {
    if (!start_input_operation()) return;
    if (input_ended() || at_end_mark()) return;
    for (;;) {
        unsigned char taken = current_byte();
        standard_input.buffer_pos += 1;
        // Returning before any refill avoids a read for the following line.
        if (taken == '\n') return;
        if (input_ended()) {
            refill();
            if (input_ended()) return;
        }
        if (current_byte() == end_mark) return;
        // The refill above has already run, so a 13 10 pair split between two records is still
        // taken whole. A lone 13 also ends the line.
        if (taken == '\r') {
            if (current_byte() == '\n') standard_input.buffer_pos += 1;
            return;
        }
    }
}

void refuse_end_of_input() {
    // An error already pending is kept.
    if (io_result == 0 && entry_met_end) io_result = result_code::read_past_end;
}
