/* libbacktrace's file access on Windows, in place of its POSIX one: the
   names it is given are UTF-8 (getexecname.c), opened by their wide form so
   that any folder name and any length of path can be read; the running
   image's own name by the loader's wide path itself. */
#include <windows.h>

#include <errno.h>
#include <fcntl.h>
#include <io.h>

#include "backtrace.h"
#include "internal.h"

const wchar_t* windows_file_to_open(const char* name);

int backtrace_open(const char* filename, backtrace_error_callback error_callback, void* data,
                   int* does_not_exist) {
    if (does_not_exist != NULL) *does_not_exist = 0;
    int descriptor = -1;
    const wchar_t* wide = windows_file_to_open(filename);
    if (wide != NULL)
        descriptor = _wopen(wide, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    else
        errno = ENOENT;
    if (descriptor < 0) {
        if (does_not_exist != NULL && (errno == ENOENT || errno == EACCES))
            *does_not_exist = 1;
        else
            error_callback(data, filename, errno);
        return -1;
    }
    return descriptor;
}

int backtrace_close(int descriptor, backtrace_error_callback error_callback, void* data) {
    if (_close(descriptor) < 0) {
        error_callback(data, "close", errno);
        return 0;
    }
    return 1;
}
