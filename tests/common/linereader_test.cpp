#include "common/linereader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {

std::vector<std::string> ReadAll(const std::string& content, std::size_t block) {
    TempDir dir;
    sandbox::WriteFile(dir / "f", content);
    common::File f = common::File::OpenRead(dir / "f");
    common::LineReader reader(f, block);
    std::vector<std::string> lines;
    while (!reader.AtEnd())
        lines.emplace_back(reader.ReadLine());
    return lines;
}

struct Case {
    std::string content;
    std::vector<std::string> lines;
};

const std::string k300(300, 'x');
const std::string k255(255, 'x');

const Case kCases[] = {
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
};

// Block sizes around the line ends and the 255-character cut catch every
// place where a line can straddle two reads.
TEST(LineReader, SplitsLinesAtEveryBlockSize) {
    for (const Case& c : kCases) {
        for (std::size_t block : {1, 2, 3, 7, 254, 255, 256, 65536}) {
            EXPECT_EQ(ReadAll(c.content, block), c.lines)
                << "content of " << c.content.size() << " bytes, block " << block;
        }
    }
}

TEST(LineReader, ReadingPastTheEndGivesEmptyLines) {
    TempDir dir;
    sandbox::WriteFile(dir / "f", "one");
    common::File f = common::File::OpenRead(dir / "f");
    common::LineReader reader(f);
    EXPECT_EQ(reader.ReadLine(), "one");
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_EQ(reader.ReadLine(), "");
}

TEST(LineReader, BlankLookAheadConsumesNothing) {
    for (std::size_t block : {1, 4, 65536}) {
        TempDir dir;
        sandbox::WriteFile(dir / "f", " \t\r\n\nK,1\n \n\t\r\n");
        common::File f = common::File::OpenRead(dir / "f");
        common::LineReader reader(f, block);
        EXPECT_FALSE(reader.OnlyBlanksLeft());
        EXPECT_EQ(reader.ReadLine(), " \t");
        EXPECT_FALSE(reader.OnlyBlanksLeft());
        EXPECT_EQ(reader.ReadLine(), "");
        EXPECT_EQ(reader.ReadLine(), "K,1");
        EXPECT_TRUE(reader.OnlyBlanksLeft());
        EXPECT_EQ(reader.ReadLine(), " ");
        EXPECT_FALSE(reader.AtEnd());
    }
}

}  // namespace
