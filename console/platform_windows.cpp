// Windows x86-64 side of the console library: the standard handles, reads
// and writes with their error numbers, code pages, the process end, the
// floating-point control (the program's own, and the standard one around
// every call into the system) and its exceptions, the stack bounds, the
// clock, the regional settings, and the end of a process whose stack
// canary is broken.
#include "platform_windows.hpp"

#include <windows.h>

#include "platform.hpp"
#include "x86_floating_point.hpp"

#include <cstring>
#include <string_view>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// The control words of the Windows x64 convention: every floating-point
// exception masked, round to nearest, and the x87 unit at double
// precision. Code that is not the program's (the system's libraries, and
// whatever DLL an input method, an accessibility tool or a security
// product puts into every process) may expect them at any call: it may
// compute 0/0 or overflow on purpose and go on with the IEEE result, and
// it is owed the precision it was written for.
constexpr unsigned standard_sse_control = 0x1F80;
constexpr unsigned short standard_x87_control = 0x027F;

// From its making to its end control is in code that is not the
// program's: the standard control words, and then the caller's again,
// whatever that code left behind (sticky status flags, a pending x87
// exception, other control bits). Every routine of this layer that calls
// the system holds one.
class in_system_code {
public:
    in_system_code()
        : sse_control_(x86_floating_point::sse_control()),
          x87_control_(x86_floating_point::x87_control()) {
        x86_floating_point::load_control(standard_sse_control, standard_x87_control);
    }
    ~in_system_code() { x86_floating_point::load_control(sse_control_, x87_control_); }
    in_system_code(const in_system_code&) = delete;
    in_system_code& operator=(const in_system_code&) = delete;

private:
    unsigned sse_control_;
    unsigned short x87_control_;
};

// The records name the standard handles 0, 1 and 2; the system's handles
// for them are taken once, at start-up. Any other number is no handle.
HANDLE standard_handles[3] = {nullptr, nullptr, nullptr};

// The console's output code page, read once: 0 without a console.
std::uint32_t output_code_page = 0;

HANDLE handle_of(int handle) {
    return handle >= 0 && handle < 3 ? standard_handles[handle] : nullptr;
}

// The handle of the hand-over in progress, for the console test of a short
// write.
HANDLE handle_being_written = nullptr;

bool handle_being_written_is_console() {
    DWORD mode = 0;
    return GetConsoleMode(handle_being_written, &mode) != 0;
}

}  // namespace

void platform_bind_standard_handles() {
    in_system_code system;
    standard_handles[0] = GetStdHandle(STD_INPUT_HANDLE);
    standard_handles[1] = GetStdHandle(STD_OUTPUT_HANDLE);
    standard_handles[2] = GetStdHandle(STD_ERROR_HANDLE);
    output_code_page = GetConsoleOutputCP();
}

windows_read_outcome windows_read_result(bool call_succeeded, std::uint32_t got,
                                         std::uint32_t last_error, bool (*is_console)()) {
    if (call_succeeded) {
        if (got != 0) return windows_read_outcome::delivered;
        // A console read that Ctrl+C or Ctrl+Break cut short delivers
        // nothing. An older console said why (the operation was aborted);
        // a newer one leaves the last error alone and runs the control
        // handler only after the read has returned, so an empty console
        // read may yet be one.
        if (!is_console()) return windows_read_outcome::delivered;
        if (last_error == ERROR_OPERATION_ABORTED) return windows_read_outcome::interrupted;
        return windows_read_outcome::perhaps_interrupted;
    }
    // A message longer than the buffer of a message-mode pipe: what was
    // delivered counts, and the rest of the message comes next time.
    if (last_error == ERROR_MORE_DATA) return windows_read_outcome::delivered;
    return windows_read_outcome::failed;
}

namespace {

HANDLE handle_being_read = nullptr;

// Set by the control handler: Ctrl+C or Ctrl+Break has come. Null until
// start-up makes it.
HANDLE control_event = nullptr;

// How long an empty console read waits for the control handler before it
// counts as the end of input: the console starts the handler's thread
// right after it has answered the read, which takes the system
// milliseconds even when it is busy; a user who ends the input at the
// console (Ctrl+Z) does not feel the wait.
constexpr DWORD control_handler_wait_ms = 500;

bool control_event_comes() {
    return control_event != nullptr &&
           WaitForSingleObject(control_event, control_handler_wait_ms) == WAIT_OBJECT_0;
}

bool handle_being_read_is_console() {
    DWORD mode = 0;
    return GetConsoleMode(handle_being_read, &mode) != 0;
}

}  // namespace

long platform_read(int handle, unsigned char* buffer, long size,
                   std::uint32_t* error_number) {
    in_system_code system;
    handle_being_read = handle_of(handle);
    DWORD got = 0;
    SetLastError(0);
    BOOL succeeded = ReadFile(handle_being_read, buffer, static_cast<DWORD>(size), &got, nullptr);
    DWORD last_error = GetLastError();
    switch (windows_read_result(succeeded != 0, got, last_error, handle_being_read_is_console)) {
    case windows_read_outcome::delivered: return got;
    case windows_read_outcome::interrupted: ExitProcess(STATUS_CONTROL_C_EXIT);
    case windows_read_outcome::perhaps_interrupted:
        if (control_event_comes()) ExitProcess(STATUS_CONTROL_C_EXIT);
        return 0;
    case windows_read_outcome::failed: break;
    }
    // The system's error numbers are the ones the result-code table is
    // written in; a broken pipe (109) is only the end of input.
    *error_number = last_error;
    return -1;
}

bool windows_unicode_code_page(std::uint32_t code_page) {
    switch (code_page) {
    case 1200: case 1201: case 12000: case 12001: case 65000: case 65001: return true;
    default: return false;
    }
}

bool windows_hand_over_complete(bool call_succeeded, std::uint32_t written, std::uint32_t size,
                                bool (*is_console)(), std::uint32_t console_code_page) {
    if (!call_succeeded) return false;
    if (written == size) return true;
    return is_console() && windows_unicode_code_page(console_code_page);
}

bool platform_write(int handle, const unsigned char* buffer, long size) {
    in_system_code system;
    handle_being_written = handle_of(handle);
    DWORD written = 0;
    BOOL succeeded = WriteFile(handle_being_written, buffer, static_cast<DWORD>(size), &written,
                               nullptr);
    return windows_hand_over_complete(succeeded != 0, written, static_cast<std::uint32_t>(size),
                                      handle_being_written_is_console, output_code_page);
}

std::uint32_t platform_channel_code_page(int handle) {
    return handle == 1 || handle == 2 ? output_code_page : 0;
}

std::uint32_t platform_text_code_page() {
    in_system_code system;
    return GetACP();
}

long platform_convert_text(std::string_view text, std::uint32_t from, std::uint32_t to,
                           char* into, long capacity) {
    // Through UTF-16, the one form both conversions share, in fixed
    // buffers: each byte of the text is one UTF-16 unit at most.
    in_system_code system;
    wchar_t wide[platform_conversion_bytes];
    if (text.size() > sizeof wide / sizeof wide[0]) return -1;
    int wide_length = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()),
                                          wide, static_cast<int>(sizeof wide / sizeof wide[0]));
    if (wide_length <= 0) return -1;
    int length = WideCharToMultiByte(to, 0, wide, wide_length, into, static_cast<int>(capacity),
                                     nullptr, nullptr);
    return length > 0 ? length : -1;
}

std::uint32_t windows_exit_status(unsigned code) { return code == STILL_ACTIVE ? 255 : code; }

void platform_exit(unsigned status) {
    // Windows exit statuses have 32 bits: every code fits, but one.
    in_system_code system;
    ExitProcess(windows_exit_status(status));
}

// A reader that has gone makes the write fail (error 232 or 233); no
// signal to ignore.
// Ctrl+C and Ctrl+Break end the process as the system's own handling ends
// a console program, with STATUS_CONTROL_C_EXIT, whatever the program is
// doing: not every system ends it so by default, and a console read cut
// short by them must not lead on to a normal end. The handler runs in a
// thread of its own; it first tells a console read that waits for it
// (platform_read), then ends the process itself, for a program that is
// computing and reads nothing.
void platform_set_process_signals() {
    in_system_code system;
    control_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(
        [](DWORD event) -> BOOL {
            if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
            if (control_event != nullptr) SetEvent(control_event);
            ExitProcess(STATUS_CONTROL_C_EXIT);
        },
        TRUE);
}

void platform_set_floating_point_control() {
    // Invalid operation, division by zero and overflow trap; denormal
    // operands, underflow and inexact results do not; round to nearest.
    x86_floating_point::load_control(x86_floating_point::program_sse_control,
                                     x86_floating_point::program_x87_control);
}

void platform_stack_bounds(std::uintptr_t* low, std::uintptr_t* high) {
    in_system_code system;
    ULONG_PTR lowest = 0, highest = 0;
    GetCurrentThreadStackLimits(&lowest, &highest);
    *low = lowest;
    *high = highest;
}

std::uint32_t platform_tick_count() {
    in_system_code system;
    return GetTickCount();
}

floating_point_fault windows_trap_kind(std::uint32_t exception_code, std::uint32_t mxcsr) {
    switch (exception_code) {
    case EXCEPTION_FLT_INVALID_OPERATION: return floating_point_fault::invalid_operation;
    case EXCEPTION_FLT_OVERFLOW: return floating_point_fault::overflow;
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return floating_point_fault::division_by_zero;
    // Not a floating-point trap, but a division by zero all the same.
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return floating_point_fault::division_by_zero;
    // What the system raises for a fault of the SSE unit: the kind is in
    // the status flags.
    case STATUS_FLOAT_MULTIPLE_TRAPS:
    case STATUS_FLOAT_MULTIPLE_FAULTS: return x86_floating_point::combined_fault(mxcsr);
    default: return floating_point_fault::none;
    }
}

// x86-64 traps every fault under the programs' control: no flag is left
// for a test after a step to find.
floating_point_fault platform_floating_point_fault() { return floating_point_fault::none; }

floating_point_fault platform_trap_kind(int signal_code, unsigned status_flags) {
    return windows_trap_kind(static_cast<std::uint32_t>(signal_code), status_flags);
}

namespace {

void (*trap_reporter)(floating_point_fault fault, std::uintptr_t address, void* frame) = nullptr;

// An error frame here is the state of the routine in which the error
// arose, enough to unwind from it: the saved frame pointer does not lead
// to the caller, since a routine's frame pointer points into its frame
// after the registers it saves, and a leaf routine has none. The image's
// unwind tables lead from each routine to its caller.
CONTEXT error_state;

bool within_stack(DWORD64 address) {
    std::uintptr_t low = 0, high = 0;
    platform_stack_bounds(&low, &high);
    return address >= low && address + sizeof(DWORD64) <= high && address % sizeof(DWORD64) == 0;
}

// One step outward: the state of the calling routine, at the return
// address into it. False when there is no caller to be trusted.
bool unwind_to_caller(CONTEXT& state) {
    in_system_code system;
    DWORD64 stack_before = state.Rsp;
    DWORD64 image_base = 0;
    PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(state.Rip, &image_base, nullptr);
    if (function != nullptr) {
        void* handler_data = nullptr;
        DWORD64 establisher_frame = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, state.Rip, function, &state,
                         &handler_data, &establisher_frame, nullptr);
    } else {
        // A routine without unwind information touches no stack: the
        // return address is on top of it.
        if (!within_stack(state.Rsp)) return false;
        state.Rip = *reinterpret_cast<DWORD64*>(state.Rsp);
        state.Rsp += sizeof(DWORD64);
    }
    return state.Rip != 0 && state.Rsp > stack_before && within_stack(state.Rsp - sizeof(DWORD64));
}

// Whether the address lies in the program's own image (its code, the
// runtime linked into it included), whose extent the loaded header gives.
bool in_own_image(std::uintptr_t address) {
    auto start = reinterpret_cast<std::uintptr_t>(&__ImageBase);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS64*>(start + __ImageBase.e_lfanew);
    return address - start < headers->OptionalHeader.SizeOfImage;
}

LONG WINAPI on_exception(EXCEPTION_POINTERS* exception) {
    auto address = reinterpret_cast<std::uintptr_t>(exception->ExceptionRecord->ExceptionAddress);
    // The handler comes first for every exception of the process. One that
    // arises in another module's code (a division by zero that a DLL
    // catches itself, arithmetic done under control words it set itself)
    // is that code's business: it goes on as it would without this
    // handler.
    if (!in_own_image(address)) return EXCEPTION_CONTINUE_SEARCH;
    floating_point_fault fault = windows_trap_kind(exception->ExceptionRecord->ExceptionCode,
                                                   exception->ContextRecord->MxCsr);
    if (fault == floating_point_fault::none) return EXCEPTION_CONTINUE_SEARCH;
    // The report itself must not trap again.
    x86_floating_point::load_sse_control(standard_sse_control);
    error_state = *exception->ContextRecord;
    trap_reporter(fault, address, &error_state);
    return EXCEPTION_CONTINUE_SEARCH;  // not reached: the report ends the process
}

}  // namespace

void platform_run_fatal_stop(void (*report)()) {
    // Nothing in the report may trap. It runs on the program's own stack:
    // the main thread's stack is the size the image asks for, which no
    // parent can shrink, and the report's depth is known. It runs with the
    // standard control words, which the system code it calls expects.
    x86_floating_point::load_control(standard_sse_control, standard_x87_control);
    report();
    ExitProcess(STATUS_FATAL_APP_EXIT);  // not reached: the report ends the process
}

void* platform_caller_frame(void* own_frame) {
    // The failed check's own frame record, pushed first thing on entry:
    // the caller's frame pointer, then the return address, and above them
    // the caller's stack as it is after the return.
    auto* record = static_cast<DWORD64*>(own_frame);
    error_state = CONTEXT{};
    error_state.Rbp = record[0];
    error_state.Rip = record[1];
    error_state.Rsp = reinterpret_cast<DWORD64>(record + 2);
    return &error_state;
}

int platform_call_chain(void* frame, std::uintptr_t* return_addresses, int most) {
    if (frame == nullptr) return 0;
    CONTEXT state = *static_cast<CONTEXT*>(frame);
    int count = 0;
    while (count < most && unwind_to_caller(state)) return_addresses[count++] = state.Rip;
    return count;
}

void platform_install_trap_handler(void (*reporter)(floating_point_fault fault,
                                                    std::uintptr_t address, void* frame)) {
    in_system_code system;
    trap_reporter = reporter;
    AddVectoredExceptionHandler(1, on_exception);
}

char windows_decimal_separator(int query_result, const char* answer) {
    // An empty setting answers the terminator alone.
    return query_result > 0 && answer[0] != '\0' ? answer[0] : '.';
}

char platform_decimal_separator() {
    // The user's default locale becomes the thread's, and the thread's
    // locale is asked, in the ANSI code page, into three characters and
    // the terminator.
    in_system_code system;
    SetThreadLocale(GetUserDefaultLCID());
    char answer[4] = {};
    int result = GetLocaleInfoA(GetThreadLocale(), LOCALE_SDECIMAL | LOCALE_USE_CP_ACP, answer,
                                sizeof answer);
    return windows_decimal_separator(result, answer);
}

std::size_t windows_openable_path(std::wstring_view path, wchar_t* into, std::size_t capacity) {
    // Up to MAX_PATH a path opens as it is, and so does one that already
    // has the long-path prefix; a longer one needs it: \\?\ before a
    // drive, \\?\UNC\ in place of the \\ of a share, and \\?\ in
    // place of the device prefix \\.\ (the device namespace, under
    // another prefix).
    std::wstring_view prefix, rest = path;
    if (path.size() >= MAX_PATH && !path.starts_with(L"\\\\?\\")) {
        if (path.starts_with(L"\\\\.\\")) {
            prefix = L"\\\\?\\";
            rest = path.substr(4);
        } else if (path.starts_with(L"\\\\")) {
            prefix = L"\\\\?\\UNC\\";
            rest = path.substr(2);
        } else {
            prefix = L"\\\\?\\";
        }
    }
    if (prefix.size() + rest.size() + 1 > capacity) return 0;
    prefix.copy(into, prefix.size());
    rest.copy(into + prefix.size(), rest.size());
    into[prefix.size() + rest.size()] = L'\0';
    return prefix.size() + rest.size();
}

extern "C" const wchar_t* windows_own_image_path() {
    // Wide, so that any folder name is kept; longer than MAX_PATH with the
    // prefix that lets the file calls take it.
    static wchar_t path[32768];
    static const wchar_t* known = nullptr;
    static bool asked = false;
    if (asked) return known;
    asked = true;
    in_system_code system;
    static wchar_t loader_path[32768];
    DWORD length = GetModuleFileNameW(nullptr, loader_path, sizeof loader_path / sizeof loader_path[0]);
    if (length == 0 || length >= sizeof loader_path / sizeof loader_path[0]) return nullptr;
    if (windows_openable_path({loader_path, length}, path, sizeof path / sizeof path[0]) == 0)
        return nullptr;
    known = path;
    return known;
}

const wchar_t* windows_wide_file_name(const char* name, const char* image_name,
                                      const wchar_t* image_path, wchar_t* into, int capacity) {
    // The image's own file by the path the loader gave, never by its UTF-8
    // form: a name may hold a UTF-16 unit that no UTF-8 text can carry (a
    // surrogate without its pair, which the file system allows).
    if (image_name != nullptr && image_path != nullptr && std::strcmp(name, image_name) == 0)
        return image_path;
    in_system_code system;
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, into, capacity) <= 0)
        return nullptr;
    return into;
}

extern "C" const char* windows_own_image_name() {
    // Each UTF-16 unit takes at most three bytes of UTF-8; a unit that
    // UTF-8 cannot carry becomes U+FFFD, which only messages show.
    static char name[3 * 32768 + 1];
    static const char* known = nullptr;
    static bool asked = false;
    if (asked) return known;
    asked = true;
    const wchar_t* wide = windows_own_image_path();
    if (wide == nullptr) return nullptr;
    in_system_code system;
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, name, sizeof name, nullptr, nullptr) <= 0)
        return nullptr;
    known = name;
    return known;
}

extern "C" const wchar_t* windows_file_to_open(const char* name) {
    static wchar_t wide[32768];
    return windows_wide_file_name(name, windows_own_image_name(), windows_own_image_path(), wide,
                                  sizeof wide / sizeof wide[0]);
}

std::uintptr_t windows_link_time_base(const wchar_t* path) {
    // From the file, not from the header the loader has mapped, which it
    // may rewrite.
    if (path == nullptr) return 0;
    in_system_code system;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    static unsigned char header[4096];
    DWORD got = 0;
    BOOL read = ReadFile(file, header, sizeof header, &got, nullptr);
    CloseHandle(file);
    if (!read || got < sizeof(IMAGE_DOS_HEADER)) return 0;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(header);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 ||
        static_cast<DWORD>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64) > got)
        return 0;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(header + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE ||
        nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        return 0;
    return nt->OptionalHeader.ImageBase;
}

std::uintptr_t windows_link_time_address(std::uintptr_t address, std::uintptr_t run_time_base,
                                         std::uintptr_t link_time_base) {
    // Without the base, a run-time address would name whatever code of
    // the file lies there: no line at all is better than a wrong one.
    return link_time_base == 0 ? 0 : address - run_time_base + link_time_base;
}

std::uintptr_t platform_line_information_address(std::uintptr_t address) {
    // The image may be loaded anywhere; its debug information holds the
    // addresses it was linked at.
    static bool asked = false;
    static std::uintptr_t link_time_base = 0;
    if (!asked) {
        asked = true;
        link_time_base = windows_link_time_base(windows_own_image_path());
    }
    return windows_link_time_address(address, reinterpret_cast<std::uintptr_t>(&__ImageBase),
                                     link_time_base);
}

// A check of the stack protector found a routine's canary overwritten: that
// frame is broken, and perhaps every frame and handler beyond it. Nothing of
// the program may run on: no handler, no report, no unwinding. One short
// message on standard error, by the handle taken at start-up (or asked for
// now) and one call from this frame, which is whole; then the system's fast
// fail, which ends the process at once with STATUS_STACK_BUFFER_OVERRUN
// and runs no handler of the process. Every Windows these images run on
// has it (8 and later).
extern "C" [[noreturn]] __attribute__((no_stack_protector)) void __stack_chk_fail() {
    x86_floating_point::load_control(standard_sse_control, standard_x87_control);
    static const char message[] = "*** stack smashing detected ***: terminated\r\n";
    static DWORD written = 0;
    HANDLE error = standard_handles[2] != nullptr ? standard_handles[2]
                                                  : GetStdHandle(STD_ERROR_HANDLE);
    WriteFile(error, message, sizeof message - 1, &written, nullptr);
    asm volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE) : "memory");
    __builtin_unreachable();
}
