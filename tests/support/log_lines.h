// Reading CSV log text in the tests: lines, time stamps, numeric fields.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The lines of `text`, without their line feeds.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// "YYYY-MM-DDTHH:MM:SSZ" at the start of `line`.
inline bool starts_with_stamp(const std::string& line) {
    const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
    if (line.size() < shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (shape[i] == 'd' ? !digit : line[i] != shape[i]) return false;
    }
    return true;
}

// Non-empty and only decimal digits.
inline bool is_number(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace testsupport
