// Real entries from arbitrary input, cut into arbitrary reads, against a
// slow model of the entry's steps written from scratch over the whole
// string: blanks and line ends before the entry, input that ends after
// them (+0, no code) or where the entry begins (an entry error), the end
// mark, the token of at most 255 bytes and the rest of its line. The value
// of a token is the real form's (fuzzed on its own by real_form); here it
// must come out the same through the entry, under the programs'
// floating-point control, with no fault left behind for a later step.
//
// Input layout: byte 0 chooses the sizes of the reads, the rest is what the
// user typed. Each entry is read_real then skip_line, as quadrel does,
// until a code is left or eight entries are done.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console_internal.hpp"
#include "entry_fuzzing.hpp"
#include "trapping_floating_point.hpp"

namespace {

struct entry_outcome {
    std::uint64_t bits;
    std::uint16_t code;
    bool operator==(const entry_outcome&) const = default;
};

// ---- the model ------------------------------------------------------------

std::vector<entry_outcome> model(const std::string& input) {
    std::vector<entry_outcome> outcomes;
    size_t at = 0;
    for (int entry = 0; entry < 8; ++entry) {
        // Ended, or the end mark, where the entry begins: an entry error.
        if (model_ended(input, at)) {
            outcomes.push_back({0, 106});
            return outcomes;
        }
        while (!model_ended(input, at) && static_cast<unsigned char>(input[at]) <= 32) at += 1;
        if (at >= input.size()) {
            outcomes.push_back({0, 0});  // blanks, then the end: +0
            return outcomes;
        }
        std::string token = model_token(input, at);  // empty before the end mark
        double value = 0;
        if (!parse_real(reinterpret_cast<const unsigned char*>(token.data()),
                        static_cast<int>(token.size()), value)) {
            outcomes.push_back({0, 106});
            return outcomes;
        }
        outcomes.push_back({std::bit_cast<std::uint64_t>(value), 0});
        model_skip_line(input, at);
    }
    return outcomes;
}

// ---- the console -------------------------------------------------------------

bool one_entry(std::vector<entry_outcome>& outcomes) {
    double value;
    floating_point_fault fault;
    {
        trapping_floating_point traps;
        value = read_real();
        fault = platform_floating_point_fault();
    }
    if (fault != floating_point_fault::none) std::abort();
    outcomes.push_back({std::bit_cast<std::uint64_t>(value), io_result});
    return io_result == 0 && !entry_met_end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    return compare_with_model(data, size, model, one_entry);
}
