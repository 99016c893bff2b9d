#pragma once

#include <string>
#include <vector>

// How a text file splits into lines: LF, CR or CR LF end a line, a line is
// cut to 255 characters, a last line needs no end. Every reader of the
// system's files must agree with this table (the chart programs then refuse
// a last line without its end, which may be a write cut short).
struct LineSplitCase {
    std::string content;
    std::vector<std::string> lines;
};

inline const std::vector<LineSplitCase>& LineSplitCases() {
    static const std::string k300(300, 'x');
    static const std::string k255(255, 'x');
    static const std::vector<LineSplitCase> cases = {
        {"", {}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"last without end", {"last without end"}},
        {"\n\n", {"", ""}},
        {"\r\n", {""}},
        {k300 + "\nnext\n", {k255, "next"}},
        {k300 + "\r\nnext", {k255, "next"}},
        {k255 + "\n", {k255}},
        {k300, {k255}},
        {k300 + k300 + k300 + "\rnext", {k255, "next"}},
    };
    return cases;
}

// Block sizes around the line ends and the 255-character cut, so that a line
// straddles two reads in every possible way.
inline const std::vector<std::size_t> kLineSplitBlocks = {1, 2, 3, 7, 254, 255, 256, 65536};
