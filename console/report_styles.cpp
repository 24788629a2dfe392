// The fatal-stop report in its two styles: the plain run-time error with
// the code as exit status, and the unhandled exception with its error
// description and the exception style's exit status.
#include "console_internal.hpp"
#include "platform.hpp"

std::uint16_t fault_code(floating_point_fault fault) {
    switch (fault) {
    case floating_point_fault::overflow: return result_code::overflow;
    case floating_point_fault::division_by_zero: return result_code::division_by_zero;
    case floating_point_fault::invalid_operation:
    case floating_point_fault::none: break;
    }
    return result_code::invalid_operation;
}

namespace {

// Back-trace lines after the frame line of the error address, at most.
constexpr int plain_chain_lines = 9;
constexpr int exception_chain_lines = 16;
constexpr int most_chain_lines = 16;  // the larger of the two

void write_line(std::string_view text) {
    write_text(standard_error, text);
    end_line(standard_error);
}

// The frame line of the error address, then one line for each routine on
// the chain of active calls, outward from the error frame, as far as the
// platform layer can follow it.
void write_frame_lines(int most_lines) {
    write_line(frame_line(fatal_error.address, !fatal_error.at_trap).view());
    std::uintptr_t return_addresses[most_chain_lines];
    int count = platform_call_chain(fatal_error.frame, return_addresses,
                                    most_lines < most_chain_lines ? most_lines : most_chain_lines);
    for (int at = 0; at < count; ++at) write_line(frame_line(return_addresses[at]).view());
}

struct error_description {
    std::string_view class_name;
    std::string_view message;
    bool numbered = false;  // the message is followed by the code, three digits at least
};

error_description describe(std::uint16_t code) {
    switch (code) {
    case 2: return {"EInOutError", "File not found"};
    case 3: return {"EInOutError", "Invalid filename"};
    case 4: return {"EInOutError", "Too many open files"};
    case 5: return {"EInOutError", "Access denied"};
    case 6: return {"EInOutError", "Invalid file handle"};
    case 15: return {"EInOutError", "Invalid drive specified"};
    case result_code::read_past_end: return {"EInOutError", "Read past end of file"};
    case result_code::disk_full: return {"EInOutError", "Disk Full"};
    case 102: return {"EInOutError", "File not assigned"};
    case 103: return {"EInOutError", "File not open"};
    case 104: return {"EInOutError", "File not open for input"};
    case 105: return {"EInOutError", "File not open for output"};
    case result_code::invalid_input: return {"EInOutError", "Invalid input"};
    case result_code::overflow: return {"EOverflow", "Floating point overflow"};
    case result_code::invalid_operation: return {"EInvalidOp", "Invalid floating point operation"};
    default: return {"EInOutError", "Unknown Run-Time error : ", true};
    }
}

// "Runtime error 106 at $..." and the frame lines; the exit status is the
// code.
unsigned write_plain_report() {
    write_text(standard_error, "Runtime error ");
    write_integer(standard_error, fatal_error.code);
    write_text(standard_error, " at $");
    write_line(digits_of(fatal_error.address, 16, 16).view());
    write_frame_lines(plain_chain_lines);
    return fatal_error.code;
}

// "An unhandled exception occurred at $...:", the error description and the
// frame lines; the exit status is always the same.
unsigned write_exception_report() {
    error_description description = describe(fatal_error.code);
    write_text(standard_error, "An unhandled exception occurred at $");
    write_text(standard_error, digits_of(fatal_error.address, 16, 16).view());
    write_line(":");
    write_text(standard_error, description.class_name);
    write_text(standard_error, ": ");
    write_text(standard_error, description.message);
    if (description.numbered) write_text(standard_error, digits_of(fatal_error.code, 10, 3).view());
    end_line(standard_error);
    write_frame_lines(exception_chain_lines);
    return exception_exit_status;
}

}  // namespace

// No check follows a report line: one that cannot be written leaves its
// code in io_result, every later line is skipped, and the exit status
// stays the report's.
void write_report() {
    unsigned exit_status = program_report_style == report_style::plain ? write_plain_report()
                                                                       : write_exception_report();
    write_line("");
    // Output that a write statement had buffered but not yet ended reaches
    // standard output after the report.
    hand_over(standard_output);
    hand_over(standard_error);
    platform_exit(exit_status);
}
