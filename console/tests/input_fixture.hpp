// Standard input bound to a real descriptor for the entry tests: a pipe for
// input that is all there at once, a packet socket where each read must
// deliver exactly one chunk (as a console delivers one line per read).
#pragma once

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console.hpp"

class input_fixture : public ::testing::Test {
protected:
    void SetUp() override { reset(-1); }
    void TearDown() override {
        if (standard_input.handle >= 0) close(standard_input.handle);
    }

    void reset(int handle) {
        standard_input = {handle, {}, 0, 0};
        io_result = 0;
        entry_met_end = false;
    }

    // All the bytes are there at once, then end of input.
    void feed(const std::string& bytes) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(ends[1]);
        reset(ends[0]);
    }

    // Each chunk is delivered by one read of its own, then end of input.
    void feed_chunks(const std::vector<std::string>& chunks) {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
        for (const std::string& chunk : chunks)
            ASSERT_EQ(write(ends[1], chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
        close(ends[1]);
        reset(ends[0]);
    }

    // What the buffer still holds.
    std::string rest() {
        return std::string(reinterpret_cast<char*>(standard_input.input_buffer) + standard_input.buffer_pos,
                           reinterpret_cast<char*>(standard_input.input_buffer) + standard_input.buffer_end);
    }
};
