/* libbacktrace opens the running executable by name to read its DWARF. On
   Windows the name is the loader's wide path, passed on in UTF-8 so that a
   folder name outside the ANSI code page survives; backtrace_open (in
   open_file.c) turns it back into the wide path. */
#include <windows.h>

const wchar_t* windows_own_image_path(void);

const char* getexecname(void) {
    /* Each UTF-16 unit takes at most three bytes of UTF-8. */
    static char path[3 * 32768 + 1];
    const wchar_t* wide = windows_own_image_path();
    if (wide == NULL) return NULL;
    int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, path, sizeof path, NULL, NULL);
    return length <= 0 ? NULL : path;
}
