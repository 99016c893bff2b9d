#include "common/linereader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/linecases.h"
#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {

// AtEnd is asked before each ReadLine, so content that is at its end from the start gives an empty
// vector, not one empty line.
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

TEST(LineReader, SplitsLinesAtEveryBlockSize) {
    for (const LineSplitCase& c : LineSplitCases()) {
        for (std::size_t block : kLineSplitBlocks) {
            EXPECT_EQ(ReadAll(c.content, block), c.lines)
                << "content of " << c.content.size() << " bytes, block " << block;
        }
    }
}

// Only a last line that the file ends in the middle of lacks its end; the
// chart programs refuse such a line.
TEST(LineReader, TellsWhetherALineHadItsEnd) {
    for (const LineSplitCase& c : LineSplitCases()) {
        // A lone CR ends a line just as LF does: "a\r" is not torn, "a\rb" is.
        const bool torn =
            !c.content.empty() && !c.content.ends_with('\n') && !c.content.ends_with('\r');
        for (std::size_t block : kLineSplitBlocks) {
            TempDir dir;
            sandbox::WriteFile(dir / "f", c.content);
            common::File f = common::File::OpenRead(dir / "f");
            common::LineReader reader(f, block);
            for (std::size_t i = 0; i < c.lines.size(); ++i) {
                reader.ReadLine();
                // Ended speaks of the line just read. In a torn file of three lines, i = 0 and 1
                // must report an end and i = 2 must not.
                EXPECT_EQ(reader.Ended(), !torn || i + 1 < c.lines.size())
                    << "content of " << c.content.size() << " bytes, block " << block << ", line "
                    << i;
            }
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
    for (std::size_t block : {std::size_t{1}, std::size_t{4}, std::size_t{65536}}) {
        TempDir dir;
        sandbox::WriteFile(dir / "f", " \t\r\n\nK,1\n \n\t\r\n");
        common::File f = common::File::OpenRead(dir / "f");
        common::LineReader reader(f, block);
        // "K,1" is still ahead. With blocks of one byte the look-ahead has to cross several of
        // them, yet the next ReadLine must still give the first line.
        EXPECT_FALSE(reader.OnlyBlanksLeft());
        EXPECT_EQ(reader.ReadLine(), " \t");
        EXPECT_FALSE(reader.OnlyBlanksLeft());
        EXPECT_EQ(reader.ReadLine(), "");
        EXPECT_EQ(reader.ReadLine(), "K,1");
        EXPECT_TRUE(reader.OnlyBlanksLeft());
        EXPECT_EQ(reader.ReadLine(), " ");
        // The line "\t" is still unread: having only blanks left is not the same as being at the
        // end.
        EXPECT_FALSE(reader.AtEnd());
    }
}

}  // namespace

namespace {

// A parser may take a line in place and leave the next to ReadLine, across
// block ends and CR LF pairs alike.
TEST(LineReader, RawLookAheadAndLinesInterleave) {
    for (std::size_t block : kLineSplitBlocks) {
        TempDir dir;
        sandbox::WriteFile(dir / "f", "ab\r\ncd\nef");
        common::File f = common::File::OpenRead(dir / "f");
        common::LineReader reader(f, block);
        ASSERT_TRUE(reader.Ensure(3));
        EXPECT_EQ(std::string(reader.Cursor(), 3), "ab\r");
        reader.Skip(2);
        EXPECT_EQ(reader.ReadLine(), "");  // the CR that followed "ab"
        ASSERT_TRUE(reader.Ensure(3));     // the LF of the CR LF is passed over
        EXPECT_EQ(std::string(reader.Cursor(), 3), "cd\n");
        reader.Skip(3);
        EXPECT_FALSE(reader.Ensure(3));
        ASSERT_TRUE(reader.Ensure(2));  // what is left, and no more
        EXPECT_EQ(std::string(reader.Cursor(), 2), "ef");
        EXPECT_EQ(reader.ReadLine(), "ef");
        EXPECT_TRUE(reader.AtEnd());
    }
}

}  // namespace
