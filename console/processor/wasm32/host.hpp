// What the page's host (web/host.js) gives the module beside the system
// calls: the engine's stack, the lines of a code offset, the browser's
// decimal separator. Only the page's layer and its floating-point steps
// call it.
#pragma once

#include <cstdint>

#define PAGE_IMPORT(name) __attribute__((import_module("page"), import_name(name)))

// The code offsets of the calls on the engine's stack, innermost first,
// after the `skip` innermost frames of the module (the routine that calls
// this is the first of them); at most `most`. Returns how many.
PAGE_IMPORT("stack") int host_stack(int skip, std::uint32_t* offsets, int most);

// What the module's line table knows of a code offset: the routine's name
// and the source file's, as texts ended by a 0 byte, cut to the sizes
// given; the line (0 when unknown). Returns 0 when it knows nothing of the
// offset, 1 otherwise.
PAGE_IMPORT("locate") int host_locate(std::uint32_t offset, char* routine, int routine_size,
                                      char* file, int file_size, int* line);

// The decimal separator of the browser's language, one byte.
PAGE_IMPORT("decimal_separator") int host_decimal_separator();

#undef PAGE_IMPORT

// A stop's place and the calls outward from it, as the layer keeps them
// until the report is written.
struct call_places {
    int count;
    std::uint32_t offsets[24];
};

// The calls on the engine's stack after the `skip` innermost frames of the
// caller's own, into `places`.
void take_call_places(int skip, call_places& places);

// From the first fatal stop on, no step faults: the report's own
// arithmetic is plain.
extern bool floating_point_steps_quiet;
