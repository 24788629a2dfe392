// What a program asks of the system beyond its console: the clock and the
// regional settings, through the platform layer.
#include "console_internal.hpp"
#include "platform.hpp"

std::uint32_t tick_count() { return platform_tick_count(); }

std::uint32_t text_code_page() { return platform_text_code_page(); }

char user_decimal_separator() { return platform_decimal_separator(); }
