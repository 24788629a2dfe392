// Standard input bound to a real handle for the entry tests: a pipe for
// input that is all there at once, a file for more than a pipe holds, and a
// channel where each read must deliver exactly one chunk (as a console
// delivers one line per read): a packet socket on Linux, a message-mode
// named pipe on Windows.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <string>
#include <vector>

#include "console_internal.hpp"
#include "platform.hpp"

class input_fixture : public ::testing::Test {
protected:
    void SetUp() override { reset(-1); }
    void TearDown() override { release(); }

    // `handle` is the number the input record holds; -1 is no handle.
    void reset(int handle) {
        standard_input = {handle, {}, 0, 0};
        io_result = 0;
        entry_met_end = false;
    }

#ifdef _WIN32
    // All the bytes are there at once, then end of input.
    void feed(const std::string& bytes) {
        HANDLE reader = nullptr, writer = nullptr;
        ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, static_cast<DWORD>(bytes.size() + 1)));
        put(writer, bytes);
        CloseHandle(writer);
        bind(reader);
    }

    // Each chunk is delivered by one read of its own, then end of input.
    void feed_chunks(const std::vector<std::string>& chunks) {
        static int made = 0;
        std::string name = "\\\\.\\pipe\\console-input-" + std::to_string(GetCurrentProcessId()) +
                           "-" + std::to_string(++made);
        HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                                         65536, 65536, 0, nullptr);
        ASSERT_NE(server, INVALID_HANDLE_VALUE);
        HANDLE client = CreateFileA(name.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(client, INVALID_HANDLE_VALUE);
        DWORD mode = PIPE_READMODE_MESSAGE;
        ASSERT_TRUE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr));
        for (const std::string& chunk : chunks) put(server, chunk);
        CloseHandle(server);
        bind(client);
    }

    // A file holding the bytes, read from its start.
    void feed_file(const std::string& bytes) {
        char folder[MAX_PATH], name[MAX_PATH];
        ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
        ASSERT_NE(GetTempFileNameA(folder, "ent", 0, name), 0u);
        HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        put(file, bytes);
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        bind(file);
    }

private:
    static void put(HANDLE handle, const std::string& bytes) {
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                              nullptr));
        ASSERT_EQ(written, bytes.size());
    }

    // The handle becomes the process's standard input, taken as start-up
    // takes it.
    void bind(HANDLE handle) {
        release();
        if (saved_ == nullptr) saved_ = GetStdHandle(STD_INPUT_HANDLE);
        opened_ = handle;
        SetStdHandle(STD_INPUT_HANDLE, handle);
        platform_bind_standard_handles();
        reset(0);
    }

    void release() {
        if (opened_ != nullptr) CloseHandle(opened_);
        opened_ = nullptr;
        if (saved_ != nullptr) {
            SetStdHandle(STD_INPUT_HANDLE, saved_);
            platform_bind_standard_handles();
        }
    }

    HANDLE opened_ = nullptr;
    HANDLE saved_ = nullptr;

protected:
#elif defined(__wasi__)
    // WASI has neither pipes nor sockets. The page's host keeps a folder
    // whose files give a read the bytes of one write at most, as its
    // standard input gives one line a read (tests/web/unit_host.js): a
    // file written once stands for a pipe, one written chunk by chunk for
    // a channel of records. The folder is the test's alone: a count makes
    // its names.
    void feed(const std::string& bytes) { feed_chunks({bytes}); }
    void feed_file(const std::string& bytes) { feed_chunks({bytes}); }

    void feed_chunks(const std::vector<std::string>& chunks) {
        static int made = 0;
        std::string name = "/tmp/console-entries-" + std::to_string(++made);
        int file = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(file, 0);
        unlink(name.c_str());
        for (const std::string& chunk : chunks)
            ASSERT_EQ(write(file, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
        lseek(file, 0, SEEK_SET);
        reset(file);
    }
#endif
#ifndef _WIN32
#ifndef __wasi__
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

    // A file holding the bytes, read from its start.
    void feed_file(const std::string& bytes) {
        char name[] = "/tmp/console-entries-XXXXXX";
        int file = mkstemp(name);
        ASSERT_GE(file, 0);
        unlink(name);
        ASSERT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        lseek(file, 0, SEEK_SET);
        reset(file);
    }
#endif

private:
    void release() {
        if (standard_input.handle >= 0) close(standard_input.handle);
        standard_input.handle = -1;
    }

protected:
#endif

    // What the buffer still holds.
    std::string rest() {
        return std::string(reinterpret_cast<char*>(standard_input.input_buffer) + standard_input.buffer_pos,
                           reinterpret_cast<char*>(standard_input.input_buffer) + standard_input.buffer_end);
    }
};
