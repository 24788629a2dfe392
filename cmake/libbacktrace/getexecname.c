/* libbacktrace opens the running executable by name to read its DWARF. On
   Windows the name is the loader's wide path in UTF-8, for libbacktrace's
   messages; backtrace_open (open_file.c) opens that name by the wide path
   itself, so that a folder name UTF-8 cannot carry survives. */
const char* windows_own_image_name(void);

const char* getexecname(void) { return windows_own_image_name(); }
