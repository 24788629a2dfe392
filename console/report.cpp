// Start-up, the check, the fatal stop in both report styles, the back-trace
// lines and the normal end.
#include <backtrace.h>
#include <cxxabi.h>

#include <cstdlib>

#include "console.hpp"
#include "platform.hpp"

error_record fatal_error = {0, 0, nullptr};

void start_console() {
    standard_input = {0, {}, 0, 0};
    standard_output = {1, {}, 0};
    standard_error = {2, {}, 0};
    io_result = 0;
    entry_met_end = false;
    platform_bind_standard_handles();
    platform_ignore_broken_pipe_signal();
    platform_set_floating_point_control();
    platform_install_trap_handler([](std::uint16_t code, std::uintptr_t address, void* frame) {
        fatal_stop(code, address, frame, true);
    });
}

// Kept out of line and never tail-called (the build forbids sibling calls):
// its return address is the place in the program where the failure shows.
__attribute__((noinline)) void check_io() {
    if (io_result == 0) return;
    std::uint16_t code = io_result;
    io_result = 0;
    void* caller_frame = platform_caller_frame(__builtin_frame_address(0));
    fatal_stop(code, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)),
               caller_frame);
}

namespace {

// Every text of a report is built in fixed buffers: a report must come out
// when the program has no memory left to allocate.

struct hex16 {
    char digits[16];
    explicit hex16(std::uintptr_t address) {
        static const char hex_digits[] = "0123456789ABCDEF";
        for (int at = 15; at >= 0; --at) {
            digits[at] = hex_digits[address & 15];
            address >>= 4;
        }
    }
    std::string_view view() const { return {digits, 16}; }
};

// The line information is opened only when a report is being written, so
// that a program starts without reading its own debug sections. When it
// cannot be had (no memory for its tables, no debug sections) the frame
// lines are addresses only.
backtrace_state* line_information() {
    static bool opened = false;
    static backtrace_state* state = nullptr;
    if (!opened) {
        opened = true;
        state = backtrace_create_state(nullptr, 0, [](void*, const char*, int) {}, nullptr);
    }
    return state;
}

// What the line information knows of an address. The names stay in the
// line information's own tables; the routine's is demangled only after the
// look-up, so that the two never add up on the stack.
struct location {
    bool found = false;
    const char* routine = nullptr;
    const char* file = nullptr;
    int line = 0;
};

// The `length` bytes of `name` from `at`, fewer at its end. Unlike
// substr it has no throwing path: nothing links the C++ exception
// machinery, whose set-up would run at every start.
std::string_view piece(std::string_view name, std::size_t at, std::size_t length) {
    std::size_t left = at < name.size() ? name.size() - at : 0;
    return {name.data() + (name.size() - left), length < left ? length : left};
}

// "ns::thing<int>(char const*)" names the routine "thing<int>".
void take_plain_part(std::string_view name, frame_text& into) {
    int depth = 0;
    std::size_t start = 0, end = name.size();
    for (std::size_t at = 0; at < name.size(); ++at) {
        char c = name[at];
        if (c == '<') depth += 1;
        else if (c == '>') depth -= 1;
        else if (c == '(' && depth == 0) {
            end = at;
            break;
        } else if (c == ':' && depth == 0 && at + 1 < name.size() && name[at + 1] == ':') {
            start = at + 2;
            at += 1;
        }
    }
    // An ABI tag, as on a routine that returns a string, is no part of the
    // name: "format_four_decimals[abi:cxx11](double)".
    for (std::size_t at = start; at < end; ++at) {
        if (piece(name, at, 5) == "[abi:") {
            std::size_t close = name.find(']', at);
            if (close == std::string_view::npos || close >= end) break;
            at = close;
            continue;
        }
        into.append(piece(name, at, 1));
    }
}

// Without memory for the demangler: the last name of a plain or nested
// linkage name without template arguments ("_ZN2ns5thingEv" is "thing");
// anything else stays as the linkage name.
bool plain_part_of_linkage_name(std::string_view name, frame_text& into) {
    std::size_t at = 2;  // after "_Z"
    bool nested = at < name.size() && name[at] == 'N';
    if (nested) ++at;
    std::string_view last;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9') {
        std::size_t length = 0;
        while (at < name.size() && name[at] >= '0' && name[at] <= '9')
            length = length * 10 + static_cast<std::size_t>(name[at++] - '0');
        if (length == 0 || length > name.size() - at) return false;
        last = piece(name, at, length);
        at += length;
        // ABI tags belong to the name before them.
        while (at < name.size() && name[at] == 'B') {
            ++at;
            std::size_t tag = 0;
            while (at < name.size() && name[at] >= '0' && name[at] <= '9')
                tag = tag * 10 + static_cast<std::size_t>(name[at++] - '0');
            if (tag == 0 || tag > name.size() - at) return false;
            at += tag;
        }
        if (!nested) break;
    }
    if (last.empty() || at >= name.size() || name[at] == 'I') return false;
    if (nested && name[at] != 'E') return false;
    into.append(last);
    return true;
}

void plain_name(const char* linkage_name, frame_text& into) {
    std::string_view name = linkage_name;
    if (!name.starts_with("_Z")) {
        into.append(name);
        return;
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(linkage_name, nullptr, nullptr, &status);
    if (status == 0 && demangled != nullptr) {
        take_plain_part(demangled, into);
    } else if (!plain_part_of_linkage_name(name, into)) {
        into.append(name);
    }
    std::free(demangled);
}

int take_location(void* data, std::uintptr_t, const char* file, int line,
                  const char* routine) {
    auto* where = static_cast<location*>(data);
    if (file == nullptr && routine == nullptr) return 0;
    where->found = true;
    where->routine = routine;
    where->file = file;
    where->line = line;
    return 1;  // the innermost routine, inlined or not, names the line
}

void write_line(std::string_view text) {
    write_text(standard_error, text);
    end_line(standard_error);
}

// One line for each routine on the chain of active calls, outward from the
// error frame, as far as the platform layer can follow it.
void write_call_chain(void* frame, int most_lines) {
    std::uintptr_t return_addresses[16];
    int count = platform_call_chain(frame, return_addresses, most_lines < 16 ? most_lines : 16);
    for (int at = 0; at < count; ++at) write_line(frame_line(return_addresses[at]).view());
}

struct error_description {
    std::string_view class_name;
    std::string_view message;
    bool numbered = false;  // the message is followed by the code, three digits at least
};

error_description describe(std::uint16_t code) {
    switch (code) {
    case 2: return {"EInOutError", "File not found"};
    case 3: return {"EInOutError", "Invalid filename"};
    case 4: return {"EInOutError", "Too many open files"};
    case 5: return {"EInOutError", "Access denied"};
    case 6: return {"EInOutError", "Invalid file handle"};
    case 15: return {"EInOutError", "Invalid drive specified"};
    case 100: return {"EInOutError", "Read past end of file"};
    case 101: return {"EInOutError", "Disk Full"};
    case 102: return {"EInOutError", "File not assigned"};
    case 103: return {"EInOutError", "File not open"};
    case 104: return {"EInOutError", "File not open for input"};
    case 105: return {"EInOutError", "File not open for output"};
    case 106: return {"EInOutError", "Invalid input"};
    case 205: return {"EOverflow", "Floating point overflow"};
    case 207: return {"EInvalidOp", "Invalid floating point operation"};
    default: return {"EInOutError", "Unknown Run-Time error : ", true};
    }
}

}  // namespace

frame_text frame_line(std::uintptr_t address, bool is_return_address) {
    frame_text text;
    text.append("  $");
    text.append(hex16(address).view());
    location where;
    if (backtrace_state* state = line_information())
        backtrace_pcinfo(state,
                         platform_line_information_address(is_return_address ? address - 1
                                                                             : address),
                         take_location,
                         [](void*, const char*, int) {}, &where);
    if (!where.found) return text;
    bool named = false;
    if (where.routine != nullptr && where.routine[0] != '\0') {
        text.append("  ");
        plain_name(where.routine, text);
        named = true;
    }
    if (where.file != nullptr && where.file[0] != '\0') {
        if (named) text.append(", ");
        if (where.line != 0) {
            text.append(" line ");
            text.append_decimal(static_cast<unsigned long>(where.line));
        }
        text.append(" of ");
        text.append(where.file);
    }
    return text;
}

namespace {

// Whether the error address is the trapping instruction itself.
bool error_at_trap = false;

// The report of the error record, in the program's style; ends the process.
[[noreturn]] void write_report() {
    auto [code, address, frame] = fatal_error;
    unsigned exit_status = code;
    if (program_report_style == report_style::plain) {
        write_text(standard_error, "Runtime error ");
        write_integer(standard_error, code);
        write_text(standard_error, " at $");
        write_line(hex16(address).view());
        write_line(frame_line(address, !error_at_trap).view());
        write_call_chain(frame, 9);
    } else {
        error_description description = describe(code);
        write_text(standard_error, "An unhandled exception occurred at $");
        write_text(standard_error, hex16(address).view());
        write_line(":");
        write_text(standard_error, description.class_name);
        write_text(standard_error, ": ");
        write_text(standard_error, description.message);
        if (description.numbered) {
            fixed_text<8> number;
            number.append_decimal(code, 3);
            write_text(standard_error, number.view());
        }
        end_line(standard_error);
        write_line(frame_line(address, !error_at_trap).view());
        write_call_chain(frame, 16);
        exit_status = 217;
    }
    write_line("");
    // Output that a write statement had buffered but not yet ended reaches
    // standard output after the report.
    hand_over(standard_output);
    hand_over(standard_error);
    platform_exit(exit_status);
}

}  // namespace

void fatal_stop(std::uint16_t code, std::uintptr_t address, void* frame, bool at_trap) {
    fatal_error = {code, address, frame};
    error_at_trap = at_trap;
    io_result = 0;
    platform_run_fatal_stop(write_report);
}

void normal_end() {
    hand_over(standard_output);
    hand_over(standard_error);
    platform_exit(0);
}
