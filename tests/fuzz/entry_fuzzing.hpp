// What the fuzz targets of the entries share: the typed input cut into
// reads of arbitrary sizes over a real descriptor, and the models of the
// end of input and of the line discard, written from scratch over the
// whole string.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console_internal.hpp"

// One read per chunk: a packet socket keeps the boundaries. `pattern`
// chooses the sizes, from 1 to 256 bytes.
inline int chunked(const std::string& input, unsigned char pattern) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) std::abort();
    size_t at = 0;
    unsigned step = 0;
    while (at < input.size()) {
        size_t size = 1 + (pattern * 37u + step * 101u) % (step % 3 == 0 ? 7u : 256u);
        if (size > input.size() - at) size = input.size() - at;
        if (write(ends[1], input.data() + at, size) != static_cast<ssize_t>(size)) std::abort();
        at += size;
        step += 1;
    }
    close(ends[1]);
    return ends[0];
}

// Input has ended at `at`: no byte left, or the end mark, which stays.
inline bool model_ended(const std::string& input, size_t at) {
    return at >= input.size() || input[at] == 26;
}

// The token from `at`: the bytes above 32, at most 255 of them.
inline std::string model_token(const std::string& input, size_t& at) {
    std::string token;
    while (!model_ended(input, at) && static_cast<unsigned char>(input[at]) > 32 &&
           token.size() < 255)
        token += input[at++];
    return token;
}

// The rest of the line from `at`, its line end included.
inline void model_skip_line(const std::string& input, size_t& at) {
    while (!model_ended(input, at)) {
        char taken = input[at++];
        if (taken == '\n') break;
        if (model_ended(input, at)) break;
        if (taken == '\r') {
            if (input[at] == '\n') at += 1;
            break;
        }
    }
}

// A fuzz case: byte 0 chooses the sizes of the reads, the rest is what the
// user typed. Through the console each entry is `one_entry` (which records
// its outcome and tells whether the run goes on) then skip_line, as a
// program does, until the run stops or eight entries are done; the
// outcomes must be the model's over the whole string.
template <typename outcome>
int compare_with_model(const std::uint8_t* data, size_t size,
                       std::vector<outcome> (*model)(const std::string& input),
                       bool (*one_entry)(std::vector<outcome>& outcomes)) {
    if (size < 1 || size > 4000) return 0;
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<outcome> expected = model(input);
    standard_input = {chunked(input, data[0]), {}, 0, 0};
    io_result = 0;
    std::vector<outcome> got;
    for (int entry = 0; entry < 8; ++entry) {
        if (!one_entry(got)) break;
        skip_line();
        if (io_result != 0) std::abort();
    }
    close(standard_input.handle);
    io_result = 0;
    if (got != expected) std::abort();
    return 0;
}
