// A stand-in for the system's KERNEL32.dll whose every routine first does
// arithmetic of its own, as code of the system or of a DLL that another
// product puts into every process may do during any call: with the control
// words of the Windows x64 convention (every floating-point exception
// masked, the x87 unit at double precision) it computes 0/0, 1/0 and an
// overflow and goes on with the IEEE results, on both units; it divides an
// integer by zero under a handler of its own, which takes the result as 0
// and goes on; and it relies on the x87 unit's double precision. Then the
// routine itself runs, the system's.
//
// A copy of a program whose import names this library (KERNELFP.dll, the
// length of the system's name) loads it from its folder; each routine the
// program imports is a thunk here (the list made at build time from the
// programs' imports) that calls the arithmetic and then jumps to the
// system's routine, with the caller's arguments and stack as they were.
//
// What the program should meet: nothing. Under control words that unmask
// an exception the arithmetic traps here, in this library's code; a
// sum made at extended precision makes the library say so on standard
// error, since code that relies on double precision would go wrong there.
#include <windows.h>

namespace {

volatile double zero = 0.0;
volatile double one = 1.0;
volatile double largest = 1e308;
volatile double sink;
volatile int integer_sink;

}  // namespace

// n / d with the x86-64 division, whose fault (a divisor of 0) the handler
// below knows by its address.
extern "C" int standin_divide(int numerator, int divisor);
extern "C" const char standin_division[], standin_division_end[];
asm(".text\n"
    ".globl standin_divide\n"
    "standin_divide:\n"
    "  movl %edx, %r8d\n"
    "  movl %ecx, %eax\n"
    "  cltd\n"
    ".globl standin_division\n"
    "standin_division:\n"
    "  idivl %r8d\n"
    ".globl standin_division_end\n"
    "standin_division_end:\n"
    "  ret\n");

namespace {

// The library's own handler of its division, as its own code would catch
// it: the result is 0 and the routine goes on. Added last, so that it sees
// only what the handlers before it have let pass.
LONG WINAPI on_own_division(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_INT_DIVIDE_BY_ZERO ||
        exception->ExceptionRecord->ExceptionAddress != standin_division)
        return EXCEPTION_CONTINUE_SEARCH;
    exception->ContextRecord->Rax = 0;
    exception->ContextRecord->Rip = reinterpret_cast<DWORD64>(standin_division_end);
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

extern "C" void masked_arithmetic() {
    // The SSE unit: invalid operation, division by zero, overflow.
    sink = zero / zero;
    sink = one / zero;
    sink = largest * 10.0;
    // An integer division by zero, which the library catches itself.
    integer_sink = standin_divide(1, static_cast<int>(zero));
    // The x87 unit: 0/0 (the exception shows at the next x87 instruction),
    // then 1 + 2^-60 - 1, which is 0 at double precision.
    double tiny = 0x1p-60, difference = 0;
    asm volatile("fldz\n\tfldz\n\tfdivrp\n\tfstp %%st(0)\n\t"
                 "fld1\n\tfldl %1\n\tfaddp\n\tfld1\n\tfsubrp\n\tfstpl %0"
                 : "=m"(difference)
                 : "m"(tiny));
    if (difference != 0) {
        static const char said[] = "KERNELFP: the x87 unit is not at double precision\r\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), said, sizeof said - 1, &written, nullptr);
    }
}

// Each thunk keeps the four argument registers, calls the arithmetic in a
// frame of its own (the shadow space, and the stack aligned to 16 bytes),
// and jumps to the system's routine as if called from the caller itself.
#define THUNK(name)                                                                       \
    asm(".text\n"                                                                         \
        ".globl arithmetic_" #name "\n"                                                   \
        ".def arithmetic_" #name "; .scl 2; .type 32; .endef\n"                          \
        ".seh_proc arithmetic_" #name "\n"                                                \
        "arithmetic_" #name ":\n"                                                         \
        "  pushq %rcx\n  .seh_pushreg %rcx\n"                                              \
        "  pushq %rdx\n  .seh_pushreg %rdx\n"                                              \
        "  pushq %r8\n  .seh_pushreg %r8\n"                                                \
        "  pushq %r9\n  .seh_pushreg %r9\n"                                                \
        "  subq $40, %rsp\n  .seh_stackalloc 40\n"                                         \
        "  .seh_endprologue\n"                                                            \
        "  call masked_arithmetic\n"                                                      \
        "  addq $40, %rsp\n"                                                              \
        "  popq %r9\n  popq %r8\n  popq %rdx\n  popq %rcx\n"                               \
        "  jmp *__imp_" #name "(%rip)\n"                                                  \
        ".seh_endproc\n");
#include "arithmetic_thunks.inc"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) AddVectoredExceptionHandler(0, on_own_division);
    return TRUE;
}
