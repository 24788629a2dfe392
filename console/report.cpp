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

std::string hex16(std::uintptr_t address) {
    static const char hex_digits[] = "0123456789ABCDEF";
    std::string text(16, '0');
    for (int at = 15; at >= 0; --at) {
        text[static_cast<size_t>(at)] = hex_digits[address & 15];
        address >>= 4;
    }
    return text;
}

// The line information is opened only when a report is being written, so
// that a program starts without reading its own debug sections.
backtrace_state* line_information() {
    static backtrace_state* state = nullptr;
    if (state == nullptr)
        state = backtrace_create_state(nullptr, 0, [](void*, const char*, int) {}, nullptr);
    return state;
}

struct location {
    bool found = false;
    std::string routine;
    std::string file;
    int line = 0;
};

// "ns::thing<int>(char const*)" names the routine "thing<int>".
std::string plain_name(const char* linkage_name) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(linkage_name, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : linkage_name;
    std::free(demangled);
    // An ABI tag, as on a routine that returns a string, is no part of the
    // name: "format_four_decimals[abi:cxx11](double)".
    for (size_t tag; (tag = name.find("[abi:")) != std::string::npos;) {
        size_t close = name.find(']', tag);
        name.erase(tag, close == std::string::npos ? std::string::npos : close + 1 - tag);
    }
    int depth = 0;
    size_t start = 0;
    for (size_t at = 0; at < name.size(); ++at) {
        char c = name[at];
        if (c == '<') depth += 1;
        else if (c == '>') depth -= 1;
        else if (c == '(' && depth == 0) return name.substr(start, at - start);
        else if (c == ':' && depth == 0 && at + 1 < name.size() && name[at + 1] == ':') {
            start = at + 2;
            at += 1;
        }
    }
    return name.substr(start);
}

int take_location(void* data, std::uintptr_t, const char* file, int line,
                  const char* routine) {
    auto* where = static_cast<location*>(data);
    if (file == nullptr && routine == nullptr) return 0;
    where->found = true;
    if (routine != nullptr) where->routine = plain_name(routine);
    if (file != nullptr) where->file = file;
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
    for (int at = 0; at < count; ++at) write_line(frame_line(return_addresses[at]));
}

struct error_description {
    std::string_view class_name;
    std::string message;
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
    default: break;
    }
    std::string number = std::to_string(code);
    if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
    return {"EInOutError", "Unknown Run-Time error : " + number};
}

}  // namespace

std::string frame_line(std::uintptr_t address, bool is_return_address) {
    std::string text = "  $" + hex16(address);
    location where;
    if (backtrace_state* state = line_information())
        backtrace_pcinfo(state, is_return_address ? address - 1 : address, take_location,
                         [](void*, const char*, int) {}, &where);
    if (!where.found) return text;
    if (!where.routine.empty()) text += "  " + where.routine;
    if (!where.file.empty()) {
        if (!where.routine.empty()) text += ", ";
        if (where.line != 0) text += " line " + std::to_string(where.line);
        text += " of " + where.file;
    }
    return text;
}

void fatal_stop(std::uint16_t code, std::uintptr_t address, void* frame, bool at_trap) {
    fatal_error = {code, address, frame};
    io_result = 0;
    unsigned exit_status = code;
    if (program_report_style == report_style::plain) {
        write_text(standard_error, "Runtime error ");
        write_integer(standard_error, code);
        write_text(standard_error, " at $");
        write_line(hex16(address));
        write_line(frame_line(address, !at_trap));
        write_call_chain(frame, 9);
    } else {
        error_description description = describe(code);
        write_text(standard_error, "An unhandled exception occurred at $");
        write_text(standard_error, hex16(address));
        write_line(":");
        write_text(standard_error, description.class_name);
        write_text(standard_error, ": ");
        write_line(description.message);
        write_line(frame_line(address, !at_trap));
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

void normal_end() {
    hand_over(standard_output);
    hand_over(standard_error);
    platform_exit(0);
}
