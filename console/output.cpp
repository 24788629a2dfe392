// The two output channels. Each write statement is copied into a 256-byte
// buffer and handed to the system at its end, whatever the handle refers
// to, so a prompt is visible before the program waits.
#include "console.hpp"
#include "platform.hpp"

output_channel standard_output = {1, {}, 0};
output_channel standard_error = {2, {}, 0};

void hand_over(output_channel& channel) {
    if (channel.fill == 0) return;
    bool complete = platform_write(channel.handle, channel.buffer, channel.fill);
    // The bytes of a failed hand-over are dropped all the same.
    channel.fill = 0;
    if (!complete) io_result = 101;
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

void write_text(output_channel& channel, std::string_view text, std::uint32_t code_page) {
    std::uint32_t channel_code_page = platform_channel_code_page(channel.handle);
    if (!text_needs_conversion(text, code_page, channel_code_page)) {
        write_text(channel, text);
        return;
    }
    if (io_result != 0) return;
    // Room for the longest text that carries a code page, the root's, in
    // any code page: no memory is taken for it.
    char converted[128];
    long length = platform_convert_text(text, code_page, channel_code_page, converted,
                                        sizeof converted);
    // A text the system cannot convert is written as it is.
    write_text(channel, length < 0 ? text : std::string_view(converted, static_cast<size_t>(length)));
}

void write_integer(output_channel& channel, std::int64_t value) {
    if (io_result != 0) return;
    char digits[20];
    int count = 0;
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    char text[21];
    int length = 0;
    if (value < 0) text[length++] = '-';
    while (count > 0) text[length++] = digits[--count];
    write_text(channel, std::string_view(text, static_cast<size_t>(length)));
}

void end_write(output_channel& channel) { hand_over(channel); }

void end_line(output_channel& channel) {
    if (io_result != 0) return;
    write_text(channel, "\r\n");
    if (io_result != 0) return;
    hand_over(channel);
}
