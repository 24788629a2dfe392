/* libbacktrace opens the running executable by name to read its DWARF;
   on Windows the loader knows that name. */
#include <windows.h>

const char* getexecname(void) {
    static char path[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(NULL, path, sizeof path);
    return length == 0 || length >= sizeof path ? NULL : path;
}
