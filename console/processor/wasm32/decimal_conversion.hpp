// libc++ 14, the page's C++ library, has no from_chars for doubles: the
// real entry's conversion is the C library's here, which rounds correctly
// as well, and reads a point in the only locale the page has.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// As the real entry's conversion elsewhere: a value beyond the doubles
// (infinity, or zero where the digits are not 0) is out of range; a
// subnormal is a value like any other.
bool convert_scientific(char* text, char* end, double& value) {
    *end = '\0';
    errno = 0;
    double converted = std::strtod(text, nullptr);
    if (errno == ERANGE && (std::isinf(converted) || converted == 0)) return false;
    value = converted;
    return true;
}

}  // namespace
