// The error of a failed POSIX call (errno) in the numbering that the
// result-code table is indexed by: the one table for the layers over a
// POSIX interface, Linux's and the page's.
#pragma once

#include <cerrno>
#include <cstdint>

#include "platform.hpp"

inline std::uint32_t error_number_of(int error) {
    switch (error) {
    case EBADF: return 6;
    case EACCES: case EPERM: case EISDIR: return 5;
    case ENOENT: return 2;
    case EMFILE: case ENFILE: return 4;
    case ENOMEM: case ENOBUFS: return 8;
    case EINVAL: return 87;
    case EIO: return 30;
    case EPIPE: case ECONNRESET: return platform_broken_pipe;
    default: return 31;
    }
}
