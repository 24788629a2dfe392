/*
 * Splits a captured report at each CR LF and checks the lines from top to bottom, returning at the
 * first mismatch with a message that quotes it. The address digits cut from the first line are
 * built into the pattern for the first frame line, so the two must agree. A separate helper finds
 * a source line's number by its text.
 */
#include "report_check.hpp"

#include <fstream>
#include <regex>
#include <vector>

testing::AssertionResult matches_report(const std::string& err, const report_expectation& expected,
                                        int* line_number) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < err.size()) {
        size_t end = err.find("\r\n", from);
        if (end == std::string::npos)
            return testing::AssertionFailure() << "report line without CR LF: " << err.substr(from);
        lines.push_back(err.substr(from, end - from));
        from = end + 2;
    }
    // Lines before the chain: the first line, the description if any, and the first frame line.
    // One more is required for the empty last line, which keeps the indexing below in range.
    size_t fixed = expected.description.empty() ? 2 : 3;
    if (lines.size() < fixed + 1)
        return testing::AssertionFailure() << "report too short:\n" << err;
    const std::string& first = lines[0];
    std::string head = expected.first_line_head;
    // The length is compared first, as `compare` throws for a position past the end. "Runtime
    // error 106 at $" has 22 characters, so that line must have 38.
    if (first.size() != head.size() + 16 + expected.first_line_tail.size() ||
        first.compare(0, head.size(), head) != 0 ||
        first.compare(head.size() + 16, std::string::npos, expected.first_line_tail) != 0)
        return testing::AssertionFailure() << "first line: " << first;
    std::string address = first.substr(head.size(), 16);
    if (!std::regex_match(address, std::regex("[0-9A-F]{16}")))
        return testing::AssertionFailure() << "address: " << address;
    if (!expected.description.empty() && lines[1] != expected.description)
        return testing::AssertionFailure() << "description: " << lines[1];
    std::smatch parts;
    // `routine` and `file` are inserted as regular expressions: ".+" accepts any name.
    std::regex frame("  \\$" + address + "  " + expected.routine + ",  line ([0-9]+) of " +
                     expected.file);
    std::regex without_line_information("  \\$" + address + "(  " + expected.routine +
                                        "| line [0-9]+ of " + expected.file + ")?");
    if (std::regex_match(lines[fixed - 1], parts, frame)) {
        if (line_number != nullptr) *line_number = std::stoi(parts[1]);
    } else if (!expected.line_information_optional ||
               !std::regex_match(lines[fixed - 1], without_line_information)) {
        return testing::AssertionFailure() << "frame line of the error address: " << lines[fixed - 1];
    }
    if (!lines.back().empty()) return testing::AssertionFailure() << "no empty last line";
    // Cannot wrap below zero after the length check above; 6 lines in the plain style give 6 - 2 -
    // 1 = 3.
    size_t chain = lines.size() - fixed - 1;
    if (chain > static_cast<size_t>(expected.most_chain_lines))
        return testing::AssertionFailure() << chain << " frame lines in the chain";
    // Routine names of other libraries may hold blanks and commas; only the
    // address part of these lines is fixed.
    std::regex chain_line("  \\$[0-9A-F]{16}(  .+| line [0-9]+ of .+| of .+)?");
    for (size_t i = fixed; i + 1 < lines.size(); ++i)
        if (!std::regex_match(lines[i], chain_line))
            return testing::AssertionFailure() << "frame line: " << lines[i];
    return testing::AssertionSuccess();
}

int source_line(const std::string& file, const std::string& text) {
    std::ifstream source(file);
    std::string line;
    int found = -1, count = 0;
    // Reads on after a match so that duplicates are counted; a file that cannot be opened gives a
    // count of 0 and fails too.
    for (int number = 1; std::getline(source, line); ++number)
        if (line.find(text) != std::string::npos) {
            found = number;
            count += 1;
        }
    if (count != 1) ADD_FAILURE() << count << " lines of " << file << " hold " << text;
    return found;
}
