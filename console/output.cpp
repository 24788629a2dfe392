// The two output channels. Each write statement is copied into a 256-byte
// buffer and handed to the system at its end, whatever the handle refers
// to, so a prompt is visible before the program waits.
#include "console_internal.hpp"
#include "platform.hpp"

output_channel standard_output = {1, {}, 0};
output_channel standard_error = {2, {}, 0};

void hand_over(output_channel& channel) {
    if (channel.fill == 0) return;
    bool complete = platform_write(channel.handle, channel.buffer, channel.fill);
    // The bytes of a failed hand-over are dropped all the same.
    channel.fill = 0;
    if (!complete) io_result = result_code::disk_full;
}

void write_text(output_channel& channel, std::string_view text) {
    for (unsigned char byte : text) {
        if (io_result != 0) return;
        channel.buffer[channel.fill++] = byte;
        if (channel.fill == output_buffer_size) hand_over(channel);
    }
}

bool text_needs_conversion(std::string_view text, std::uint32_t text_code_page,
                           std::uint32_t channel_code_page) {
    // 0 is no code page at all: nothing to convert from or to.
    if (text_code_page == 0 || channel_code_page == 0 || text_code_page == channel_code_page)
        return false;
    for (unsigned char byte : text)
        if (byte >= 128) return true;
    return false;  // ASCII reads the same in every code page
}

namespace {

// Where a part of a text to convert may end: after a byte below 64, which
// in every code page a text can carry (the ANSI code pages, single-byte,
// double-byte or UTF-8) is a character of its own, never the first or a
// later byte of a longer one. A part without such a byte is cut at the
// most the conversion takes.
std::size_t part_length(std::string_view text) {
    std::size_t most = static_cast<std::size_t>(platform_conversion_bytes);
    if (text.size() <= most) return text.size();
    for (std::size_t end = most; end > 0; --end)
        if (static_cast<unsigned char>(text[end - 1]) < 64) return end;
    return most;
}

}  // namespace

void write_converted(output_channel& channel, std::string_view text, std::uint32_t from,
                     std::uint32_t to) {
    // A UTF-16 unit of the conversion becomes at most 4 bytes in any code
    // page: no memory is taken for a text of any length.
    char converted[4 * platform_conversion_bytes];  // 256: 64 units x 4 bytes
    while (!text.empty() && io_result == 0) {
        std::string_view part = text.substr(0, part_length(text));
        text.remove_prefix(part.size());
        long length = platform_convert_text(part, from, to, converted, sizeof converted);
        // A part the system cannot convert is written as it is.
        write_text(channel,
                   length < 0 ? part : std::string_view(converted, static_cast<size_t>(length)));
    }
}

void write_text(output_channel& channel, std::string_view text, std::uint32_t code_page) {
    std::uint32_t channel_code_page = platform_channel_code_page(channel.handle);
    if (!text_needs_conversion(text, code_page, channel_code_page)) {
        write_text(channel, text);
        return;
    }
    write_converted(channel, text, code_page, channel_code_page);
}

void write_text(output_channel& channel, text_in_code_page text) {
    write_text(channel, text.text, text.code_page);
}

digit_text digits_of(std::uint64_t value, unsigned base, int least_digits) {
    static const char digit_of[] = "0123456789ABCDEF";
    if (base < 2) base = 2;
    if (base > 16) base = 16;
    if (least_digits > most_digits) least_digits = most_digits;
    // Built from the right, then moved to the front.
    char reversed[most_digits];
    int count = 0;
    do {
        reversed[count++] = digit_of[value % base];
        value /= base;
    } while (value != 0);
    while (count < least_digits) reversed[count++] = '0';
    digit_text text;
    text.count = count;
    for (int at = 0; at < count; ++at) text.digits[at] = reversed[count - 1 - at];
    return text;
}

void write_integer(output_channel& channel, std::int64_t value) {
    if (io_result != 0) return;
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value);
    digit_text digits = digits_of(magnitude);
    char text[1 + most_digits];  // the sign, then the digits
    int length = 0;
    if (value < 0) text[length++] = '-';
    for (int at = 0; at < digits.count; ++at) text[length++] = digits.digits[at];
    write_text(channel, std::string_view(text, static_cast<size_t>(length)));
}

void end_write(output_channel& channel) { hand_over(channel); }

void end_line(output_channel& channel) {
    if (io_result != 0) return;
    write_text(channel, "\r\n");
    if (io_result != 0) return;
    hand_over(channel);
}
