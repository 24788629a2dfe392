// A stand-in for the system's KERNEL32.dll that answers a console read as
// the consoles of Windows 8 and later do when the user presses Ctrl+C or
// Ctrl+Break during it: the read succeeds with 0 bytes and the last error
// untouched, and only afterwards does a new thread run the program's
// control handlers. Wine's own console ends such a read otherwise, so
// without it the suite could not see how a program meets those consoles.
//
// A copy of a program whose import names this library (KERNELW8.dll, the
// length of the system's name) loads it from its folder; every routine but
// the three below is forwarded to the system's library (the .def made at
// build time from the programs' imports). What the "user" does during a
// read is told by the line the test types, read for real at the console:
//
//   !C0  !C50   Ctrl+C: 0 bytes, the handlers at once or 50 ms later
//   !B0  !B50   Ctrl+Break, the same
//   !7          the answer of Windows 7: 0 bytes, error 995, no handler
//   !Z          0 bytes, no handler at all (an end of input)
//   !E<n>       the read fails with error n
//   !H          the line "x", and from then on every file the program opens
//               itself is refused (access denied), its own image among them
//
// Any other line, and every read of a handle that is no console, passes as
// the system answers it.
#include <windows.h>

#include <cstring>

namespace {

// The handlers the program has added, in order; the system's own list has
// them too, so that a real Ctrl+C reaches them as well.
PHANDLER_ROUTINE handlers[16];
int handler_count = 0;
bool ignores_ctrl_c = false;

bool files_refused = false;

struct control_event {
    DWORD event;
    DWORD delay_ms;
};
control_event pending;

// As the system runs the handlers: the last added first, until one says it
// has dealt with the event; when none has, the default ends the process.
DWORD WINAPI run_handlers(void* argument) {
    auto* what = static_cast<control_event*>(argument);
    if (what->delay_ms != 0) Sleep(what->delay_ms);
    for (int i = handler_count - 1; i >= 0; --i)
        if (handlers[i](what->event)) return 0;
    if (what->event == CTRL_C_EVENT && ignores_ctrl_c) return 0;
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// The typed line without its line end, when it is one of the stand-in's.
bool marked(const void* buffer, DWORD got, const char* mark) {
    std::size_t length = std::strlen(mark);
    const char* bytes = static_cast<const char*>(buffer);
    while (got > 0 && (bytes[got - 1] == '\r' || bytes[got - 1] == '\n')) --got;
    return got == length && std::memcmp(bytes, mark, length) == 0;
}

}  // namespace

extern "C" BOOL WINAPI standin_SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    if (handler == nullptr) {
        ignores_ctrl_c = add != 0;
    } else if (add) {
        if (handler_count < 16) handlers[handler_count++] = handler;
    } else {
        for (int i = 0; i < handler_count; ++i)
            if (handlers[i] == handler) {
                for (int j = i + 1; j < handler_count; ++j) handlers[j - 1] = handlers[j];
                --handler_count;
                break;
            }
    }
    return SetConsoleCtrlHandler(handler, add);
}

extern "C" HANDLE WINAPI standin_CreateFileW(const wchar_t* name, DWORD access, DWORD sharing,
                                              SECURITY_ATTRIBUTES* security, DWORD disposition,
                                              DWORD attributes, HANDLE template_file) {
    if (files_refused) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(name, access, sharing, security, disposition, attributes, template_file);
}

extern "C" BOOL WINAPI standin_ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* got,
                                        OVERLAPPED* overlapped) {
    DWORD last_error = GetLastError();
    BOOL succeeded = ReadFile(file, buffer, size, got, overlapped);
    if (!succeeded || overlapped != nullptr || got == nullptr || !is_console(file)) return succeeded;
    const struct {
        const char* mark;
        DWORD event;
        DWORD delay_ms;
    } presses[] = {
        {"!C0", CTRL_C_EVENT, 0},
        {"!C50", CTRL_C_EVENT, 50},
        {"!B0", CTRL_BREAK_EVENT, 0},
        {"!B50", CTRL_BREAK_EVENT, 50},
    };
    for (const auto& press : presses) {
        if (!marked(buffer, *got, press.mark)) continue;
        *got = 0;
        SetLastError(last_error);
        pending = {press.event, press.delay_ms};
        HANDLE thread = CreateThread(nullptr, 0, run_handlers, &pending, 0, nullptr);
        if (thread != nullptr) CloseHandle(thread);
        return TRUE;
    }
    if (marked(buffer, *got, "!7")) {
        *got = 0;
        SetLastError(ERROR_OPERATION_ABORTED);
        return TRUE;
    }
    if (marked(buffer, *got, "!Z")) {
        *got = 0;
        SetLastError(last_error);
        return TRUE;
    }
    if (marked(buffer, *got, "!H") && size >= 3) {
        files_refused = true;
        std::memcpy(buffer, "x\r\n", 3);
        *got = 3;
        return TRUE;
    }
    const char* bytes = static_cast<const char*>(buffer);
    if (*got >= 3 && bytes[0] == '!' && bytes[1] == 'E') {
        DWORD error = 0;
        for (DWORD i = 2; i < *got && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
            error = error * 10 + static_cast<DWORD>(bytes[i] - '0');
        *got = 0;
        SetLastError(error);
        return FALSE;
    }
    return succeeded;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) { return TRUE; }
