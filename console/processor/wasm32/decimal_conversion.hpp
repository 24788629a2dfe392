// libc++ 14, the target's C++ library, has no from_chars for doubles: the
// page's build puts this ahead of real_entry.cpp, and the real entry's
// conversion is the C library's, which rounds correctly as well. As
// from_chars, a value beyond the doubles (infinity or zero where the
// digits are not 0) leaves the result alone and says so; a subnormal is a
// value like any other.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace std {

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format) {
    char text[64];
    size_t length = static_cast<size_t>(last - first);
    if (length >= sizeof text) return {first, errc::invalid_argument};
    memcpy(text, first, length);
    text[length] = '\0';
    char* end = nullptr;
    errno = 0;
    double converted = strtod(text, &end);
    if (end == text) return {first, errc::invalid_argument};
    const char* stop = first + (end - text);
    if (errno == ERANGE && (std::isinf(converted) || converted == 0))
        return {stop, errc::result_out_of_range};
    value = converted;
    return {stop, errc{}};
}

}  // namespace std
