// The Windows layer's rules, run as a Windows program: those a test
// machine can show for real (pipes, code-page conversion, the regional
// settings), and, as decisions on their own, those it cannot (a console on
// a Unicode code page, a combined fault from the SSE status flags).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "console_internal.hpp"
#include "platform.hpp"
#include "platform_windows.hpp"

namespace {

// ---------------------------------------------------------------------------
// The short-write rule.

bool a_console() { return true; }
bool no_console() { return false; }
bool never_asked() {
    ADD_FAILURE() << "the console was asked about a complete write";
    return false;
}

TEST(hand_over, complete_when_every_byte_is_written) {
    EXPECT_TRUE(windows_hand_over_complete(true, 10, 10, never_asked, 0));
    EXPECT_TRUE(windows_hand_over_complete(true, 256, 256, never_asked, 437));
    EXPECT_FALSE(windows_hand_over_complete(false, 10, 10, a_console, 65001));
    EXPECT_FALSE(windows_hand_over_complete(false, 0, 10, a_console, 65001));
}

TEST(hand_over, a_short_write_counts_only_on_a_unicode_console) {
    for (std::uint32_t code_page : {1200u, 1201u, 12000u, 12001u, 65000u, 65001u}) {
        SCOPED_TRACE(code_page);
        EXPECT_TRUE(windows_unicode_code_page(code_page));
        EXPECT_TRUE(windows_hand_over_complete(true, 7, 10, a_console, code_page));
        EXPECT_TRUE(windows_hand_over_complete(true, 0, 10, a_console, code_page));
        // Not a console (a pipe, a file): too few bytes is a failure.
        EXPECT_FALSE(windows_hand_over_complete(true, 7, 10, no_console, code_page));
    }
    for (std::uint32_t code_page : {0u, 437u, 850u, 1252u, 20127u, 65002u, 1199u}) {
        SCOPED_TRACE(code_page);
        EXPECT_FALSE(windows_unicode_code_page(code_page));
        EXPECT_FALSE(windows_hand_over_complete(true, 7, 10, a_console, code_page));
    }
}

// ---------------------------------------------------------------------------
// The combined fault and the other floating-point exceptions.

TEST(floating_point_exceptions, the_kind_of_each) {
    const struct {
        std::uint32_t exception_code;
        std::uint32_t mxcsr;
        std::uint16_t code;  // the kind, by the code the report gives it; 0: none
    } cases[] = {
        {EXCEPTION_FLT_INVALID_OPERATION, 0x1900 | 0x3F, 207},
        {EXCEPTION_FLT_OVERFLOW, 0x1900 | 0x21, 205},
        {EXCEPTION_FLT_DIVIDE_BY_ZERO, 0x1900, 200},
        {EXCEPTION_INT_DIVIDE_BY_ZERO, 0x1900 | 0x21, 200},
        // What 64-bit Windows raises for the SSE unit: the first flag set
        // of a kind that traps, in the order invalid operation, division
        // by zero, overflow. The masked kinds' flags (denormal, underflow,
        // inexact) are sticky and name nothing.
        {STATUS_FLOAT_MULTIPLE_TRAPS, 0x1900 | 0x3F, 207},
        {STATUS_FLOAT_MULTIPLE_TRAPS, 0x1900 | 0x3E, 200},
        {STATUS_FLOAT_MULTIPLE_TRAPS, 0x1900 | 0x3C, 200},
        {STATUS_FLOAT_MULTIPLE_TRAPS, 0x1900 | 0x28, 205},
        {STATUS_FLOAT_MULTIPLE_TRAPS, 0x192A, 205},  // measured: 4 * 1e-310, then an overflow
        {STATUS_FLOAT_MULTIPLE_FAULTS, 0x1900 | 0x09, 207},
        {STATUS_FLOAT_MULTIPLE_FAULTS, 0x1900 | 0x32, 207},
        {STATUS_FLOAT_MULTIPLE_FAULTS, 0x1900 | 0x20, 207},
        {STATUS_FLOAT_MULTIPLE_FAULTS, 0x1F00 | 0x08, 205},  // the masks are no flags
        // No arithmetic fault: left to the system.
        {EXCEPTION_ACCESS_VIOLATION, 0x1900 | 0x3F, 0},
        {EXCEPTION_BREAKPOINT, 0x1900, 0},
        {STATUS_FLOAT_MULTIPLE_TRAPS + 1, 0x1900 | 0x01, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windows_trap_kind(c.exception_code, c.mxcsr) == floating_point_fault::none
                      ? 0
                      : fault_code(windows_trap_kind(c.exception_code, c.mxcsr)),
                  c.code)
            << std::hex << c.exception_code << " " << c.mxcsr;
}

// ---------------------------------------------------------------------------
// Code pages.

TEST(code_pages, a_text_is_converted_only_when_it_must_be) {
    EXPECT_FALSE(text_needs_conversion("1,5000", 1252, 850));  // ASCII reads the same
    EXPECT_FALSE(text_needs_conversion("1\xA0" "5", 1252, 1252));
    EXPECT_FALSE(text_needs_conversion("1\xA0" "5", 1252, 0));  // no console
    EXPECT_FALSE(text_needs_conversion("1\xA0" "5", 0, 850));   // a text without code page
    EXPECT_TRUE(text_needs_conversion("1\xA0" "5", 1252, 850));
    EXPECT_TRUE(text_needs_conversion("\xE9", 1252, 65001));
    // Every byte from 128 on is outside ASCII: the euro sign of 1252 is
    // 0x80, the lowest of them.
    EXPECT_TRUE(text_needs_conversion("1\x80" "5", 1252, 850));
    EXPECT_TRUE(text_needs_conversion("\x80", 1252, 65001));
    EXPECT_FALSE(text_needs_conversion("1\x7F" "5", 1252, 850));
}

// The converted text, or "(none)" when it cannot be had.
std::string converted(std::string_view text, std::uint32_t from, std::uint32_t to,
                      long capacity = 128) {
    char into[128];
    long length = platform_convert_text(text, from, to, into, capacity);
    return length < 0 ? "(none)" : std::string(into, static_cast<size_t>(length));
}

TEST(code_pages, the_conversion_maps_each_character) {
    // A separator outside ASCII in the ANSI code page, and the same
    // character in the console's.
    EXPECT_EQ(converted("1\xA0" "5000", 1252, 850), "1\xFF" "5000");
    EXPECT_EQ(converted("\xE9", 1252, 850), "\x82");
    EXPECT_EQ(converted("-1\xE9" "5E20", 1252, 65001), "-1\xC3\xA9" "5E20");
    EXPECT_EQ(converted("2,5000", 1252, 437), "2,5000");
}

TEST(code_pages, a_text_that_does_not_fit_is_not_converted) {
    EXPECT_EQ(converted("-1\xE9" "5E20", 1252, 65001, 7), "(none)");  // needs 8 bytes
    EXPECT_EQ(converted("-1\xE9" "5E20", 1252, 65001, 8), "-1\xC3\xA9" "5E20");
    EXPECT_EQ(converted(std::string(65, '\xE9'), 1252, 850), "(none)");
    EXPECT_EQ(converted(std::string(64, '\xE9'), 1252, 850), std::string(64, '\x82'));
}

// ---------------------------------------------------------------------------
// The standard handles for real: anonymous pipes bound as the process's
// standard input and output, as start-up takes them.

class standard_handles : public ::testing::Test {
protected:
    void SetUp() override {
        saved_input_ = GetStdHandle(STD_INPUT_HANDLE);
        saved_output_ = GetStdHandle(STD_OUTPUT_HANDLE);
        io_result = 0;
    }
    void TearDown() override {
        SetStdHandle(STD_INPUT_HANDLE, saved_input_);
        SetStdHandle(STD_OUTPUT_HANDLE, saved_output_);
        platform_bind_standard_handles();
        for (HANDLE h : opened_) CloseHandle(h);
        standard_input = {0, {}, 0, 0};
        standard_output = {1, {}, 0};
        io_result = 0;
    }

    // A pipe holding `bytes`, its writing end closed, as standard input.
    void input_from(const std::string& bytes) {
        HANDLE reader = nullptr, writer = nullptr;
        ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 4096));
        DWORD written = 0;
        if (!bytes.empty()) {
            ASSERT_TRUE(WriteFile(writer, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                  nullptr));
        }
        CloseHandle(writer);
        opened_.push_back(reader);
        bind(STD_INPUT_HANDLE, reader);
    }

    // An anonymous pipe as standard output; the writing end is the last
    // handle opened.
    void output_to_pipe(HANDLE& reader, HANDLE& writer) {
        ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 4096));
        opened_.push_back(reader);
        opened_.push_back(writer);
        bind(STD_OUTPUT_HANDLE, writer);
    }

    void bind(DWORD which, HANDLE handle) {
        SetStdHandle(which, handle);
        platform_bind_standard_handles();
        standard_input = {0, {}, 0, 0};
        standard_output = {1, {}, 0};
    }

    std::vector<HANDLE> opened_;

private:
    HANDLE saved_input_ = nullptr;
    HANDLE saved_output_ = nullptr;
};

TEST_F(standard_handles, a_pipe_reads_to_its_end) {
    input_from("42\r\n-7 x\n");
    EXPECT_EQ(read_integer(), 42);
    skip_line();
    EXPECT_EQ(read_integer(), -7);
    skip_line();
    // The writer has gone: the broken pipe is the end of input, no error.
    EXPECT_EQ(read_integer(), 0);
    EXPECT_TRUE(entry_met_end);
    EXPECT_EQ(io_result, 0);
}

TEST_F(standard_handles, a_message_longer_than_the_buffer_loses_nothing) {
    // A message-mode pipe delivers the first 256 bytes of a longer message
    // with ERROR_MORE_DATA, and the rest on the next read.
    const wchar_t* name = L"\\\\.\\pipe\\console-tests-long-message";
    HANDLE server = CreateNamedPipeW(name, PIPE_ACCESS_OUTBOUND,
                                     PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                                     4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    opened_.push_back(server);
    HANDLE client = CreateFileW(name, GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    opened_.push_back(client);
    DWORD mode = PIPE_READMODE_MESSAGE;
    ASSERT_TRUE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr));
    std::string message = std::string(290, ' ') + "12345\r\n";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(server, message.data(), static_cast<DWORD>(message.size()), &written,
                          nullptr));
    bind(STD_INPUT_HANDLE, client);
    EXPECT_EQ(read_integer(), 12345);
    EXPECT_EQ(io_result, 0);
}

TEST(read_result, what_each_read_gives) {
    const struct {
        bool succeeded;
        std::uint32_t got;
        std::uint32_t last_error;
        bool console;
        windows_read_outcome outcome;
    } cases[] = {
        {true, 5, 0, false, windows_read_outcome::delivered},
        {true, 0, 0, false, windows_read_outcome::delivered},   // the end of input
        // At a console: Ctrl+Z, or Ctrl+C as a console of Windows 8 and
        // later answers it, the handler still to come.
        {true, 0, 0, true, windows_read_outcome::perhaps_interrupted},
        {true, 0, ERROR_INVALID_HANDLE, true, windows_read_outcome::perhaps_interrupted},
        // Ctrl+C as the console of Windows 7 answers it.
        {true, 0, ERROR_OPERATION_ABORTED, true, windows_read_outcome::interrupted},
        {true, 0, ERROR_OPERATION_ABORTED, false, windows_read_outcome::delivered},
        {true, 3, ERROR_OPERATION_ABORTED, true, windows_read_outcome::delivered},
        {false, 256, ERROR_MORE_DATA, false, windows_read_outcome::delivered},
        {false, 0, ERROR_BROKEN_PIPE, false, windows_read_outcome::failed},
        {false, 0, ERROR_OPERATION_ABORTED, true, windows_read_outcome::failed},
        {false, 0, ERROR_INVALID_HANDLE, false, windows_read_outcome::failed},
    };
    for (const auto& c : cases) {
        bool (*is_console)() = c.console ? a_console : no_console;
        EXPECT_EQ(windows_read_result(c.succeeded, c.got, c.last_error, is_console), c.outcome)
            << c.succeeded << " " << c.got << " " << c.last_error << " " << c.console;
    }
}

TEST(exit_status, is_the_code_but_never_still_active) {
    // A parent that polls a process's exit code reads 259 (STILL_ACTIVE)
    // as "still running"; a read error of that number must not look so.
    const struct {
        unsigned code;
        std::uint32_t status;
    } cases[] = {{0, 0},     {106, 106}, {217, 217}, {255, 255},   {258, 258},
                 {259, 255}, {260, 260}, {995, 995}, {65535, 65535}};
    for (const auto& c : cases) EXPECT_EQ(windows_exit_status(c.code), c.status) << c.code;
    EXPECT_EQ(STILL_ACTIVE, 259u);
}

TEST(link_time_address, the_load_offset_is_taken_off) {
    EXPECT_EQ(windows_link_time_address(0x7FF6'1234'5678, 0x7FF6'1230'0000, 0x1'4000'0000),
              0x1'4004'5678u);
    EXPECT_EQ(windows_link_time_address(0x1'4000'1000, 0x1'4000'0000, 0x1'4000'0000),
              0x1'4000'1000u);
    // The base unknown: nothing to look up, rather than a run-time address
    // that names whatever the file holds there.
    EXPECT_EQ(windows_link_time_address(0x1234, 0x1000, 0), 0u);
    EXPECT_EQ(windows_link_time_address(0x1'4000'1000, 0x1'4000'0000, 0), 0u);
}

// A folder of the test's own under the system's temporary folder, by its
// long-path form, removed with all it holds.
class own_folder {
public:
    own_folder() {
        wchar_t temporary[MAX_PATH + 1] = {};
        DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
        path_ = std::wstring(L"\\\\?\\") + std::wstring(temporary, length) + L"console-tests-" +
                std::to_wstring(GetCurrentProcessId());
        made_ = CreateDirectoryW(path_.c_str(), nullptr) != 0;
    }
    ~own_folder() { remove(path_); }
    bool made() const { return made_; }
    const std::wstring& path() const { return path_; }

private:
    static void remove(const std::wstring& folder) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                std::wstring inner = folder + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    remove(inner);
                else
                    DeleteFileW(inner.c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring path_;
    bool made_ = false;
};

TEST(link_time_base, is_read_from_the_file_or_unknown) {
    EXPECT_EQ(windows_link_time_base(windows_own_image_path()), 0x1'4000'0000u);
    EXPECT_EQ(windows_link_time_base(nullptr), 0u);
    own_folder folder;
    ASSERT_TRUE(folder.made());
    EXPECT_EQ(windows_link_time_base((folder.path() + L"\\missing.exe").c_str()), 0u);
    const struct {
        const wchar_t* name;
        std::string bytes;
    } files[] = {
        {L"empty.exe", ""},
        {L"short.exe", "MZ"},
        {L"text.exe", std::string(4096, 'x')},
        // A header that stops before the 64-bit optional header.
        {L"cut.exe", std::string(1, 'M') + "Z" + std::string(58, '\0') + "\x40" + std::string(3, '\0') +
                         "PE"},
    };
    for (const auto& file : files) {
        std::wstring path = folder.path() + L"\\" + file.name;
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        if (!file.bytes.empty())
            WriteFile(handle, file.bytes.data(), static_cast<DWORD>(file.bytes.size()), &written,
                      nullptr);
        CloseHandle(handle);
        EXPECT_EQ(windows_link_time_base(path.c_str()), 0u) << file.bytes.size() << " bytes";
    }
}

// The path as the file calls take it, or "(none)".
std::wstring openable(std::wstring_view path, std::size_t capacity = 32768) {
    std::vector<wchar_t> into(capacity + 1, L'#');
    std::size_t length = windows_openable_path(path, into.data(), capacity);
    if (length == 0) return L"(none)";
    EXPECT_EQ(into[length], L'\0');
    return {into.data(), length};
}

TEST(openable_path, gets_the_long_path_prefix_beyond_max_path) {
    std::wstring folders;
    while (folders.size() < MAX_PATH) folders += L"\\a-folder-name-of-some-length";
    const std::wstring file = folders + L"\\p.exe";
    const struct {
        std::wstring path;
        std::wstring openable;
    } cases[] = {
        {L"C:\\short\\p.exe", L"C:\\short\\p.exe"},
        {L"\\\\server\\share\\p.exe", L"\\\\server\\share\\p.exe"},
        {L"\\\\.\\C:\\p.exe", L"\\\\.\\C:\\p.exe"},
        {L"C:" + file, L"\\\\?\\C:" + file},
        {L"\\\\?\\C:" + file, L"\\\\?\\C:" + file},
        {L"\\\\server\\share" + file, L"\\\\?\\UNC\\server\\share" + file},
        // The device prefix stands for the same namespace as the long-path
        // one: not for a share named ".".
        {L"\\\\.\\C:" + file, L"\\\\?\\C:" + file},
        {L"\\\\?\\UNC\\server\\share" + file, L"\\\\?\\UNC\\server\\share" + file},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(openable(c.path), c.openable) << std::string(c.path.begin(), c.path.end());
    }
    std::wstring long_one = L"C:" + file;
    EXPECT_EQ(openable(long_one, long_one.size() + 4 + 1), L"\\\\?\\" + long_one);
    EXPECT_EQ(openable(long_one, long_one.size() + 4), L"(none)");  // no room for the terminator
    EXPECT_EQ(openable(L"C:\\p.exe", 8), L"(none)");
}

TEST(openable_path, opens_an_image_named_by_a_long_device_path) {
    // A copy of this image in folders deep enough that its path passes
    // MAX_PATH, named with the device prefix as the loader may name it,
    // then read through the form the file calls take.
    own_folder folder;
    ASSERT_TRUE(folder.made());
    std::wstring deep = folder.path();
    while (deep.size() < MAX_PATH + 20) {
        deep += L"\\a-folder-name-of-some-length";
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    }
    std::wstring copy = deep + L"\\copy.exe";
    ASSERT_TRUE(CopyFileW(windows_own_image_path(), copy.c_str(), FALSE));
    // \\.\ in place of the long-path prefix.
    std::wstring device = L"\\\\.\\" + copy.substr(4);
    std::wstring opened = openable(device);
    EXPECT_EQ(windows_link_time_base(opened.c_str()), 0x1'4000'0000u)
        << std::string(opened.begin(), opened.end());
}

TEST(image_file, is_opened_by_the_loaders_wide_path) {
    // A folder name with a surrogate without its pair, which the file
    // system allows and UTF-8 cannot carry: its UTF-8 form, the name the
    // line information is given, holds U+FFFD in its place.
    const wchar_t image_path[] = L"C:\\d\xD800x\\p.exe";
    const char image_name[] = "C:\\d\xEF\xBF\xBDx\\p.exe";
    wchar_t into[64];
    EXPECT_EQ(windows_wide_file_name(image_name, image_name, image_path, into, 64), image_path);
    // Another file by its UTF-8 name; no UTF-8, no file.
    const wchar_t* other = windows_wide_file_name("C:\\x\xC3\xA9.dbg", image_name, image_path, into, 64);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(std::wstring(other), L"C:\\x\u00E9.dbg");
    EXPECT_EQ(windows_wide_file_name("C:\\x\xE9.dbg", image_name, image_path, into, 64), nullptr);
    // The running image: its own name leads back to its wide path.
    ASSERT_NE(windows_own_image_name(), nullptr);
    EXPECT_EQ(windows_file_to_open(windows_own_image_name()), windows_own_image_path());
}

TEST(own_image, its_path_and_link_time_base) {
    const wchar_t* path = windows_own_image_path();
    ASSERT_NE(path, nullptr);
    HMODULE self = GetModuleHandleW(nullptr);
    wchar_t loader_path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(self, loader_path, MAX_PATH), 0u);
    EXPECT_EQ(std::wstring(path), std::wstring(loader_path));
    // Where the image runs, an address is its run-time address less the
    // offset from the base it was linked for (the default of a randomisable
    // image).
    auto here = reinterpret_cast<std::uintptr_t>(&windows_own_image_path);
    auto base = reinterpret_cast<std::uintptr_t>(self);
    EXPECT_EQ(platform_line_information_address(here), here - base + 0x1'4000'0000u);
}

TEST_F(standard_handles, no_standard_input_is_the_invalid_handle_error) {
    bind(STD_INPUT_HANDLE, nullptr);
    EXPECT_EQ(read_integer(), 0);
    EXPECT_EQ(io_result, 6);
}

TEST_F(standard_handles, a_write_to_a_pipe_without_reader_is_101) {
    HANDLE reader = nullptr, writer = nullptr;
    ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 4096));
    opened_.push_back(writer);
    bind(STD_OUTPUT_HANDLE, writer);
    write_text(standard_output, "a = ");
    end_write(standard_output);
    EXPECT_EQ(io_result, 0);
    char got[8] = {};
    DWORD count = 0;
    ASSERT_TRUE(ReadFile(reader, got, sizeof got, &count, nullptr));
    EXPECT_EQ(std::string(got, count), "a = ");
    CloseHandle(reader);
    write_text(standard_output, "b = ");
    end_write(standard_output);
    EXPECT_EQ(io_result, 101);
    EXPECT_EQ(standard_output.fill, 0);
}

TEST_F(standard_handles, a_pipe_is_no_console_and_has_no_code_page) {
    HANDLE reader = nullptr, writer = nullptr;
    ASSERT_NO_FATAL_FAILURE(output_to_pipe(reader, writer));
    DWORD mode = 0;
    EXPECT_FALSE(GetConsoleMode(writer, &mode));
    // Whatever the console's code page, a text passes as it is when the
    // two code pages agree or the text is ASCII.
    write_text(standard_output, "1,5000", platform_text_code_page());
    end_write(standard_output);
    char got[16] = {};
    DWORD count = 0;
    ASSERT_TRUE(ReadFile(reader, got, sizeof got, &count, nullptr));
    EXPECT_EQ(std::string(got, count), "1,5000");
}

TEST_F(standard_handles, a_text_of_any_length_is_converted_whole) {
    HANDLE reader = nullptr, writer = nullptr;
    ASSERT_NO_FATAL_FAILURE(output_to_pipe(reader, writer));
    // Parts end after a byte below 64 where there is one; 300 bytes
    // without any go in parts of the most the conversion takes.
    std::string text, expected;
    for (int i = 0; i < 100; ++i) text += "\xE9" "5,", expected += "\x82" "5,";
    text += std::string(300, '\xE9');
    expected += std::string(300, '\x82');
    write_converted(standard_output, text, 1252, 850);
    end_write(standard_output);
    EXPECT_EQ(io_result, 0);
    CloseHandle(writer);
    opened_.pop_back();
    std::string got;
    char part[1024];
    DWORD count = 0;
    while (ReadFile(reader, part, sizeof part, &count, nullptr) && count > 0) got.append(part, count);
    EXPECT_EQ(got, expected);
}

// ---------------------------------------------------------------------------
// The regional settings.

TEST(decimal_separator, the_first_byte_of_the_answer_or_a_point) {
    EXPECT_EQ(windows_decimal_separator(2, ","), ',');
    EXPECT_EQ(windows_decimal_separator(2, "."), '.');
    EXPECT_EQ(windows_decimal_separator(3, "\xA0\xA0"), '\xA0');
    // The query failed, for instance because the setting does not fit
    // into its four bytes.
    EXPECT_EQ(windows_decimal_separator(0, "xyz"), '.');
}

TEST(decimal_separator, an_empty_answer_is_no_separator) {
    // An empty setting answers the terminator alone.
    EXPECT_EQ(windows_decimal_separator(1, ""), '.');
}

// The user's own decimal separator in the regional settings, for the life
// of the object, then the one before.
class user_separator {
public:
    explicit user_separator(const wchar_t* separator) {
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, old_, 8);
        set_ = SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator) != 0;
    }
    ~user_separator() { SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, old_); }
    bool set() const { return set_; }

private:
    wchar_t old_[8] = {};
    bool set_ = false;
};

TEST(decimal_separator, an_empty_setting_gives_a_point) {
    user_separator empty(L"");
    ASSERT_TRUE(empty.set());
    EXPECT_EQ(platform_decimal_separator(), '.');
}

TEST(decimal_separator, comes_in_the_ansi_code_page) {
    // The text is labelled with the ANSI code page, whatever the code page
    // of the user's locale: the euro sign is 0x80 in 1252, 0x88 in 1251.
    user_separator euro(L"\u20AC");
    ASSERT_TRUE(euro.set());
    char expected[4] = {};
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u20AC", 1, expected, sizeof expected, nullptr,
                                  nullptr),
              1);
    EXPECT_EQ(platform_decimal_separator(), expected[0]) << "ANSI code page " << GetACP();
}

TEST(decimal_separator, is_read_from_the_thread_locale) {
    char expected[4] = {};
    ASSERT_GT(GetLocaleInfoA(GetUserDefaultLCID(), LOCALE_SDECIMAL | LOCALE_USE_CP_ACP, expected,
                             sizeof expected),
              0);
    EXPECT_EQ(platform_decimal_separator(), expected[0]);
}

}  // namespace
