// The output channels on real handles. A packet socket (on Windows a
// message-mode named pipe) keeps every hand-over as one record, so the
// tests see how the bytes reached the system.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "console_internal.hpp"
#include "platform.hpp"

namespace {

#ifdef _WIN32
class console_output : public ::testing::Test {
protected:
    void SetUp() override {
        static int made = 0;
        std::string name = "\\\\.\\pipe\\console-output-" + std::to_string(GetCurrentProcessId()) +
                           "-" + std::to_string(++made);
        reader_ = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 65536,
                                   65536, 0, nullptr);
        ASSERT_NE(reader_, INVALID_HANDLE_VALUE);
        writer_ = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(writer_, INVALID_HANDLE_VALUE);
        saved_ = GetStdHandle(STD_OUTPUT_HANDLE);
        SetStdHandle(STD_OUTPUT_HANDLE, writer_);
        platform_bind_standard_handles();
        standard_output = {1, {}, 0};
        io_result = 0;
    }
    void TearDown() override {
        SetStdHandle(STD_OUTPUT_HANDLE, saved_);
        platform_bind_standard_handles();
        CloseHandle(writer_);
        CloseHandle(reader_);
        standard_output = {1, {}, 0};
        io_result = 0;
    }

    // Every hand-over made so far, one string each.
    std::vector<std::string> hand_overs() {
        std::vector<std::string> records;
        DWORD waiting = 0;
        while (PeekNamedPipe(reader_, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
            char record[4096];
            DWORD got = 0;
            if (!ReadFile(reader_, record, sizeof record, &got, nullptr)) break;
            records.emplace_back(record, got);
        }
        return records;
    }

    HANDLE reader_ = nullptr;
    HANDLE writer_ = nullptr;
    HANDLE saved_ = nullptr;
};
#elif defined(__wasi__)
// WASI has no sockets: a file of the page host's folder, which keeps each
// write as one record and gives a read one record at most
// (tests/web/unit_host.js), written through one descriptor and read
// through another.
class console_output : public ::testing::Test {
protected:
    void SetUp() override {
        static int made = 0;
        std::string name = "/tmp/console-output-" + std::to_string(++made);
        writer_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(writer_, 0);
        reader_ = open(name.c_str(), O_RDONLY);
        ASSERT_GE(reader_, 0);
        unlink(name.c_str());
        standard_output = {writer_, {}, 0};
        io_result = 0;
    }
    void TearDown() override {
        close(writer_);
        close(reader_);
        io_result = 0;
    }

    // Every hand-over made so far, one string each.
    std::vector<std::string> hand_overs() {
        std::vector<std::string> records;
        char record[4096];
        ssize_t got;
        while ((got = read(reader_, record, sizeof record)) > 0) records.emplace_back(record, got);
        return records;
    }

    int writer_ = -1;
    int reader_ = -1;
};
#else
class console_output : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends_), 0);
        standard_output = {ends_[0], {}, 0};
        io_result = 0;
    }
    void TearDown() override {
        close(ends_[0]);
        close(ends_[1]);
        io_result = 0;
    }

    // Every hand-over made so far, one string each.
    std::vector<std::string> hand_overs() {
        std::vector<std::string> records;
        fcntl(ends_[1], F_SETFL, O_NONBLOCK);
        char record[4096];
        ssize_t got;
        while ((got = read(ends_[1], record, sizeof record)) > 0) records.emplace_back(record, got);
        return records;
    }

    int ends_[2];
};
#endif

TEST_F(console_output, a_write_statement_reaches_the_system_at_its_end) {
    write_text(standard_output, "a = ");
    EXPECT_TRUE(hand_overs().empty());
    end_write(standard_output);
    EXPECT_EQ(hand_overs(), std::vector<std::string>{"a = "});
    write_text(standard_output, "PGCD = ");
    write_integer(standard_output, 6);
    end_line(standard_output);
    EXPECT_EQ(hand_overs(), std::vector<std::string>{"PGCD = 6\r\n"});
    end_line(standard_output);
    EXPECT_EQ(hand_overs(), std::vector<std::string>{"\r\n"});
}

TEST_F(console_output, a_long_statement_leaves_in_chunks_of_256_bytes) {
    write_text(standard_output, std::string(300, 'q'));
    end_write(standard_output);
    EXPECT_EQ(hand_overs(), (std::vector<std::string>{std::string(256, 'q'), std::string(44, 'q')}));
    write_text(standard_output, std::string(255, 'r'));
    end_line(standard_output);  // the line end itself straddles the full buffer
    EXPECT_EQ(hand_overs(), (std::vector<std::string>{std::string(255, 'r') + "\r", "\n"}));
}

TEST_F(console_output, integers) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {-5, "-5"},
        {7, "7"},
        {2147483647, "2147483647"},
        {-2147483648LL, "-2147483648"},
        {2147483648LL, "2147483648"},
        {INT64_MAX, "9223372036854775807"},
        {INT64_MIN, "-9223372036854775808"},
    };
    for (auto [value, text] : cases) {
        write_integer(standard_output, value);
        end_write(standard_output);
        EXPECT_EQ(hand_overs(), std::vector<std::string>{text});
    }
}

// The digits in a fixed buffer, in every base the texts may ask for: the
// longest is 2^64 - 1 in base 2, and the zeros asked for stop at the
// buffer's end.
TEST(digits_of, every_base_fits_its_buffer) {
    const struct {
        std::uint64_t value;
        unsigned base;
        int least_digits;
        std::string text;
    } cases[] = {
        {0, 10, 1, "0"},
        {UINT64_MAX, 10, 1, "18446744073709551615"},
        {UINT64_MAX, 16, 16, "FFFFFFFFFFFFFFFF"},
        {0x55FE, 16, 16, "00000000000055FE"},
        {7, 10, 3, "007"},
        {UINT64_MAX, 2, 1, std::string(64, '1')},
        {UINT64_MAX, 3, 1, "11112220022122120101211020120210210211220"},
        {UINT64_MAX, 8, 1, "1777777777777777777777"},
        {5, 2, 80, std::string(61, '0') + "101"},
        // Bases outside 2 to 16 are the nearest of them.
        {5, 0, 1, "101"},
        {255, 36, 1, "FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in base " << c.base);
        EXPECT_EQ(digits_of(c.value, c.base, c.least_digits).view(), c.text);
    }
}

TEST_F(console_output, a_failed_hand_over_sets_101_and_drops_its_bytes) {
#ifndef _WIN32
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    standard_output = {full, {}, 0};
    write_text(standard_output, "a = ");
    EXPECT_EQ(io_result, 0);
    end_write(standard_output);
    EXPECT_EQ(io_result, 101);
    EXPECT_EQ(standard_output.fill, 0);
    // While the code is pending nothing is written or buffered.
    write_text(standard_output, "more");
    write_integer(standard_output, 5);
    end_line(standard_output);
    EXPECT_EQ(standard_output.fill, 0);
    close(full);
#endif

    // No handle at all.
    standard_output = {-1, {}, 0};
    io_result = 0;
    write_text(standard_output, std::string(260, 'z'));  // fails at the first full buffer
    EXPECT_EQ(io_result, 101);
    EXPECT_EQ(standard_output.fill, 0);
}

}  // namespace
