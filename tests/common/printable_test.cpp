// What of a tool's error output may reach a terminal.
#include <gtest/gtest.h>

#include <string>

#include "common/printable.h"
#include "tests/support/printable_cases.h"

namespace {

std::string Printable(const std::vector<std::string>& pieces) {
    common::PrintableText text;
    std::string out;
    for (const std::string& piece : pieces)
        text.Add(piece, out);
    text.End(out);
    return out;
}

// Each case whole, cut in two at every byte, and byte by byte: a sequence
// or a control cut between two reads comes out as it does whole.
TEST(PrintableText, TakesEveryCaseWholeAndCutAnywhere) {
    const auto cases = printable_cases::Load(MOXBREL_SOURCE_DIR);
    ASSERT_GE(cases.size(), 20u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Printable({c.input}), c.output);
        for (std::size_t cut = 0; cut <= c.input.size(); ++cut)
            EXPECT_EQ(Printable({c.input.substr(0, cut), c.input.substr(cut)}), c.output)
                << "cut at " << cut;
        std::vector<std::string> bytes;
        for (char b : c.input)
            bytes.emplace_back(1, b);
        EXPECT_EQ(Printable(bytes), c.output) << "byte by byte";
    }
}

// All the cases in one text, a line each: what a case leaves unended ends
// at the line feed, and the next case starts afresh.
TEST(PrintableText, TakesTheCasesInARow) {
    std::string input, output;
    for (const auto& c : printable_cases::Load(MOXBREL_SOURCE_DIR)) {
        input += c.input + "\n";
        output += c.output + "\n";
    }
    EXPECT_EQ(Printable({input}), output);
}

// Every byte value, alone: which pass, which become '?'.
TEST(PrintableText, LetsNoControlByteThrough) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        bool passes = b == '\t' || b == '\n' || (b >= 0x20 && b < 0x7f) || b >= 0xa0;
        std::string in(1, static_cast<char>(b));
        EXPECT_EQ(Printable({in}), passes ? in : "?");
    }
}

}  // namespace
