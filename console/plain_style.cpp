/*
 * Defines the constant report style as plain.
 */
#include "console_internal.hpp"

// Being const, it needs an earlier extern declaration for external linkage.
const report_style program_report_style = report_style::plain;
