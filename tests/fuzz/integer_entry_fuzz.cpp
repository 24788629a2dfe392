// Integer entries from arbitrary input, cut into arbitrary reads, against a
// slow model of the same rules written from scratch over the whole string.
//
// Input layout: byte 0 chooses the sizes of the reads, the rest is what the
// user typed. Each entry is read_integer then skip_line, as a program does,
// until a code is left or eight entries are done.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console_internal.hpp"
#include "entry_fuzzing.hpp"

namespace {

struct entry_outcome {
    std::int64_t value;
    std::uint16_t code;
    bool operator==(const entry_outcome&) const = default;
};

// ---- the model ------------------------------------------------------------

bool model_integer(const std::string& token, std::int64_t& value) {
    size_t at = 0;
    bool negative = false;
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) negative = token[at++] == '-';
    int base = 10;
    if (at < token.size()) {
        char c = token[at];
        if (c == '$' || c == 'x' || c == 'X') base = 16, at += 1;
        else if (c == '0' && at + 1 < token.size() && (token[at + 1] == 'x' || token[at + 1] == 'X'))
            base = 16, at += 2;
        else if (c == '%') base = 2, at += 1;
        else if (c == '&') base = 8, at += 1;
    }
    if (at == token.size()) return false;
    const std::string digits = "0123456789abcdef";
    unsigned __int128 magnitude = 0;
    const unsigned __int128 beyond = (static_cast<unsigned __int128>(1) << 64) + 1;
    for (; at < token.size(); ++at) {
        char c = token[at];
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        size_t digit = digits.find(c);
        if (c == 0 || digit == std::string::npos || static_cast<int>(digit) >= base) return false;
        magnitude = magnitude * base + digit;
        if (magnitude > beyond) magnitude = beyond;  // saturate: far past every limit
    }
    unsigned __int128 limit = base != 10 ? (static_cast<unsigned __int128>(1) << 64) - 1
                              : negative ? static_cast<unsigned __int128>(1) << 63
                                         : (static_cast<unsigned __int128>(1) << 63) - 1;
    if (magnitude > limit) return false;
    std::uint64_t bits = static_cast<std::uint64_t>(magnitude);
    value = static_cast<std::int64_t>(negative ? 0 - bits : bits);
    return true;
}

std::vector<entry_outcome> model(const std::string& input) {
    std::vector<entry_outcome> outcomes;
    size_t at = 0;
    for (int entry = 0; entry < 8; ++entry) {
        while (!model_ended(input, at) && static_cast<unsigned char>(input[at]) <= 32) at += 1;
        if (model_ended(input, at)) {
            outcomes.push_back({0, 0});
        } else {
            std::string token = model_token(input, at);
            std::int64_t value = 0;
            if (!model_integer(token, value)) {
                outcomes.push_back({0, 106});
                return outcomes;
            }
            outcomes.push_back({value, 0});
        }
        model_skip_line(input, at);
    }
    return outcomes;
}

// ---- the console -------------------------------------------------------------

bool one_entry(std::vector<entry_outcome>& outcomes) {
    std::int64_t value = read_integer();
    outcomes.push_back({value, io_result});
    return io_result == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    return compare_with_model(data, size, model, one_entry);
}
