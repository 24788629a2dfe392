/* What this build of libbacktrace offers on x86_64-w64-mingw32. */
#define BACKTRACE_SUPPORTED 1
#define BACKTRACE_USES_MALLOC 1
#define BACKTRACE_SUPPORTS_THREADS 0
#define BACKTRACE_SUPPORTS_DATA 0
