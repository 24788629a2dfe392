// A Windows parent that breaks the stack canary of a program while it waits
// for its first entry, then gives it the entry, so that the routine that
// waited finds its canary changed when it returns.
//
//   canary_breaker PROGRAM.exe GUARD_OFFSET
//
// GUARD_OFFSET is the place of the program's canary (__stack_chk_guard) in
// its image, from the image's start (hexadecimal). The program runs with
// pipes as its standard handles; once its first prompt has come and it has
// waited a moment, the canary becomes another value, and the line "12" is
// written to it. Printed on standard output: the line "status " and the
// program's exit status (eight hexadecimal digits; "none" and why, when it
// has not ended after 20 seconds), then what it wrote on standard error,
// byte for byte. Exit status 0 when all of that could be
// done, else 2 with the reason on standard error.
#include <windows.h>
#include <winternl.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "canary_breaker: %s (error %lu)\n", what, GetLastError());
    std::exit(2);
}

// The image's load address, from the process's environment block.
std::uintptr_t image_base_of(HANDLE process) {
    PROCESS_BASIC_INFORMATION basic{};
    ULONG length = 0;
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic,
                                  &length) != 0)
        fail("no basic information of the program");
    std::uintptr_t base = 0;
    // ImageBaseAddress follows two bytes, a flag, a byte and a pointer.
    const auto* at = reinterpret_cast<const unsigned char*>(basic.PebBaseAddress) + 0x10;
    if (!ReadProcessMemory(process, at, &base, sizeof base, nullptr))
        fail("cannot read the program's environment block");
    return base;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: canary_breaker PROGRAM.exe GUARD_OFFSET");
    _setmode(_fileno(stdout), _O_BINARY);
    std::uintptr_t guard_offset = std::strtoull(argv[2], nullptr, 16);

    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE input_read, input_write, output_read, output_write, error_read, error_write;
    if (!CreatePipe(&input_read, &input_write, &inherited, 0) ||
        !CreatePipe(&output_read, &output_write, &inherited, 0) ||
        !CreatePipe(&error_read, &error_write, &inherited, 0))
        fail("no pipes");
    SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(error_read, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_read;
    startup.hStdOutput = output_write;
    startup.hStdError = error_write;
    PROCESS_INFORMATION child{};
    std::string command = std::string("\"") + argv[1] + "\"";
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &child))
        fail("cannot start the program");
    CloseHandle(input_read);
    CloseHandle(output_write);
    CloseHandle(error_write);

    // The first prompt, then a moment for the program to be in its read.
    char prompt[256];
    DWORD got = 0;
    if (!ReadFile(output_read, prompt, sizeof prompt, &got, nullptr) || got == 0)
        fail("no prompt from the program");
    Sleep(300);

    std::uintptr_t guard_at = image_base_of(child.hProcess) + guard_offset;
    std::uint64_t guard = 0;
    if (!ReadProcessMemory(child.hProcess, reinterpret_cast<void*>(guard_at), &guard, sizeof guard,
                           nullptr))
        fail("cannot read the canary");
    std::uint64_t broken = ~guard;
    if (!WriteProcessMemory(child.hProcess, reinterpret_cast<void*>(guard_at), &broken,
                            sizeof broken, nullptr))
        fail("cannot write the canary");

    DWORD written = 0;
    if (!WriteFile(input_write, "12\r\n", 4, &written, nullptr)) fail("cannot give the entry");
    CloseHandle(input_write);

    // Its end, within 20 seconds: a program that does not end by then (a
    // crash dialog, a debugger started for it) is ended here. Then what it
    // wrote on standard error, as far as it is there: another process may
    // hold the pipe open.
    if (WaitForSingleObject(child.hProcess, 20000) != WAIT_OBJECT_0) {
        TerminateProcess(child.hProcess, 1);
        std::printf("status none: still running after 20 s\n");
    } else {
        DWORD status = 0;
        if (!GetExitCodeProcess(child.hProcess, &status)) fail("no exit status");
        std::printf("status %08lX\n", status);
    }
    std::fflush(stdout);
    char chunk[4096];
    DWORD ready = 0;
    while (PeekNamedPipe(error_read, nullptr, 0, nullptr, &ready, nullptr) && ready != 0 &&
           ReadFile(error_read, chunk, ready < sizeof chunk ? ready : sizeof chunk, &got, nullptr) &&
           got != 0)
        std::fwrite(chunk, 1, got, stdout);
    return 0;
}
