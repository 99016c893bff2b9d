#pragma once

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// The cases of tests/support/printable_cases.txt, which both the programs'
// filter of a tool's error output and the setup's filter of a user step's
// output must meet.
namespace printable_cases {

struct Case {
    std::string what, input, output;
};

inline std::string Unescape(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            if (c == 'n') {
                bytes += '\n';
            } else if (c == 't') {
                bytes += '\t';
            } else if (c == 'r') {
                bytes += '\r';
            } else if (c == 'x' && i + 2 < text.size()) {
                bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                throw std::runtime_error("unknown escape in " + text);
            }
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

inline std::vector<Case> Load(const std::string& source_dir) {
    std::ifstream in(source_dir + "/tests/support/printable_cases.txt");
    if (!in) throw std::runtime_error("no printable_cases.txt below " + source_dir);
    std::vector<Case> cases;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::size_t first = line.find(" | ");
        std::size_t second = line.find(" | ", first + 3);
        if (first == std::string::npos || second == std::string::npos)
            throw std::runtime_error("not a case: " + line);
        cases.push_back({line.substr(0, first),
                         Unescape(line.substr(first + 3, second - first - 3)),
                         Unescape(line.substr(second + 3))});
    }
    return cases;
}

}  // namespace printable_cases
