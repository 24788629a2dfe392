// The back-trace lines of the reports: the routine, line and source file
// of a code address, from the line information of the running program.
#include <backtrace.h>
#include <cxxabi.h>

#include <cstdlib>

#include "console_internal.hpp"
#include "platform.hpp"

namespace {

// Every text of a report is built in fixed buffers: a report must come out
// when the program has no memory left to allocate.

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

}  // namespace

frame_text frame_line(std::uintptr_t address, bool is_return_address) {
    frame_text text;
    text.append("  $");
    text.append(digits_of(address, 16, 16).view());
    location where;
    if (backtrace_state* state = line_information()) {
        std::uintptr_t known_at =
            platform_line_information_address(is_return_address ? address - 1 : address);
        if (known_at != 0)
            backtrace_pcinfo(state, known_at, take_location, [](void*, const char*, int) {},
                             &where);
    }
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
