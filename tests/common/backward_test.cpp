#include "common/logs/backward.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/file.h"
#include "common/shortstring.h"
#include "tests/support/linecases.h"
#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {

struct Line {
    std::string text;
    bool ended;
    std::int64_t offset;  // of its start
    std::int64_t next;    // of the next line's start

    friend bool operator==(const Line&, const Line&) = default;
};

// Leaves out next, which the comparison includes, so two lines that print alike in a failure
// message may still differ there.
std::ostream& operator<<(std::ostream& out, const Line& l) {
    return out << '"' << l.text << "\" " << (l.ended ? "ended" : "open") << " at " << l.offset;
}

// The plain split, going forward: LF, CR or CR LF end a line.
std::vector<Line> ForwardLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t stop = text.find_first_of("\r\n", at);
        // Without a further line end stop is npos, and npos - at is still at least what remains,
        // so substr takes the rest.
        Line line{common::ShortString(text.substr(at, stop - at)), stop != std::string::npos,
                  static_cast<std::int64_t>(at), 0};
        if (stop == std::string::npos) {
            at = text.size();
        } else {
            // Steps over CR LF as one end: in "a\r\nb" stop is 1 and the next line starts at 3, in
            // "a\rb" at 2. A line end that closes the text brings at to its size, so no empty line
            // follows.
            at = stop +
                 (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? 2 : 1);
        }
        line.next = static_cast<std::int64_t>(at);
        lines.push_back(line);
    }
    return lines;
}

// Every span of the reader, split, back in file order; each span's look
// ahead checked against the file's bytes (zeros past its end).
std::vector<Line> BackwardLines(const std::string& path, const std::string& text, std::size_t block,
                                std::int64_t floor = 0) {
    common::File file = common::File::OpenRead(path);
    const std::int64_t size = common::RegularSize(file);
    EXPECT_EQ(size, static_cast<std::int64_t>(text.size()));
    logs::BackwardReader reader(file, size, block, logs::BackwardReader::Failure::kEndRun, floor);
    std::vector<std::vector<Line>> spans;
    logs::BackwardReader::Span span;
    std::int64_t expected_end = size;
    while (reader.Previous(span)) {
        std::vector<Line> lines;
        EXPECT_LT(span.begin, span.end);
        for (const char* p = span.begin; p < span.end;) {
            logs::SpanLine l = logs::LineAt(p, span.end);
            // Only the first line of a span is sure to lie where its offset says.
            lines.push_back({std::string(l.text), l.ended, span.offset + (p - span.begin), 0});
            p = l.next;
        }
        std::string ahead(logs::BackwardReader::kLookAhead, '\0');
        const auto real = static_cast<std::size_t>(std::min<std::int64_t>(
            size - expected_end, std::int64_t{logs::BackwardReader::kLookAhead}));
        std::memcpy(ahead.data(), text.data() + expected_end, real);
        EXPECT_EQ(std::string(span.end, ahead.size()), ahead) << "look ahead at " << expected_end;
        expected_end = span.offset;
        spans.push_back(lines);
    }
    if (floor == 0) {
        EXPECT_EQ(expected_end, 0);
    }
    std::vector<Line> all;
    for (auto s = spans.rbegin(); s != spans.rend(); ++s)
        all.insert(all.end(), s->begin(), s->end());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i].next = i + 1 < all.size() ? all[i + 1].offset : size;
    return all;
}

std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const LineSplitCase& c : LineSplitCases())
        texts.push_back(c.content);
    // Longer than every block size in the test but 65536, so the start of such a line lies several
    // blocks before its end.
    const std::string k2000(2000, 'y');
    texts.insert(texts.end(),
                 {
                     k2000,           // one long line without an end
                     k2000 + "\r\n",  // ... with CR LF, the LF alone in a block
                     "a\n" + k2000 + "\r" + k2000 + "\nb",  // long lines among short ones
                     "\r\n\r\n\r\r\n\n\r",                  // only line ends
                     "12 3\r\n" + std::string(600, 'z') + "\r\n4 5\r",
                 });
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(20261224);
    for (int t = 0; t < 40; ++t) {
        std::string text;
        const std::size_t n = random() % 3000;
        for (std::size_t i = 0; i < n; ++i) {
            static const char kBytes[] = "\r\n\r\n 0123456789abc";
            // Now and then a long run without a line end.
            if (random() % 500 == 0) text += std::string(random() % 900, 'q');
            // The - 1 keeps the terminating NUL out. Of the 18 characters left, 4 are line ends,
            // which keeps most lines short and makes CR LF pairs common.
            text += kBytes[random() % (sizeof kBytes - 1)];
        }
        texts.push_back(text);
    }
    return texts;
}

TEST(BackwardReader, SplitsEveryLineAsAForwardReadingDoes) {
    TempDir dir;
    for (const std::string& text : Texts()) {
        sandbox::WriteFile(dir / "f", text);
        const std::vector<Line> expected = ForwardLines(text);
        // A block of 1 parts every CR LF pair, while 65536 takes in each of the handmade texts
        // above at once.
        for (std::size_t block : {1u, 2u, 3u, 7u, 31u, 254u, 255u, 256u, 257u, 600u, 65536u}) {
            ASSERT_EQ(BackwardLines(dir / "f", text, block), expected)
                << "content of " << text.size() << " bytes, block " << block;
        }
    }
}

// A floor: the lines after a line end at or past it, which are the lines
// that start past it, each split as going forward.
TEST(BackwardReader, AFloorGivesOnlyTheLinesThatStartPastIt) {
    TempDir dir;
    for (const std::string& text : Texts()) {
        sandbox::WriteFile(dir / "f", text);
        const std::vector<Line> lines = ForwardLines(text);
        const auto size = static_cast<std::int64_t>(text.size());
        for (std::int64_t floor : {std::int64_t{1}, size / 3, size / 2, size - 2, size - 1, size}) {
            if (floor < 1) continue;
            std::vector<Line> expected;
            for (const Line& l : lines)
                if (l.offset > floor) expected.push_back(l);
            for (std::size_t block : {1u, 2u, 7u, 255u, 600u, 65536u}) {
                ASSERT_EQ(BackwardLines(dir / "f", text, block, floor), expected)
                    << "content of " << text.size() << " bytes, floor " << floor << ", block "
                    << block;
            }
        }
    }
}

TEST(BackwardReader, ReadsOnlyTheSizeItWasGiven) {
    TempDir dir;
    sandbox::WriteFile(dir / "f", "1 2\n3 4");
    common::File file = common::File::OpenRead(dir / "f");
    logs::BackwardReader reader(file, common::RegularSize(file), 2);
    std::ofstream(dir / "f", std::ios::app) << "5\n6 7\n";
    logs::BackwardReader::Span span;
    std::vector<std::string> lines;
    while (reader.Previous(span))
        for (const char* p = span.begin; p < span.end;) {
            logs::SpanLine l = logs::LineAt(p, span.end);
            lines.insert(lines.begin(), std::string(l.text) + (l.ended ? "|" : ""));
            p = l.next;
        }
    EXPECT_EQ(lines, (std::vector<std::string>{"1 2|", "3 4"}));
}

TEST(BackwardReader, AFileCutShorterEndsTheRun) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += std::to_string(i) + " line\n";
    sandbox::WriteFile(dir / "f", text);
    EXPECT_EXIT(
        {
            common::File file = common::File::OpenRead(dir / "f");
            logs::BackwardReader reader(file, common::RegularSize(file), 256);
            logs::BackwardReader::Span span;
            reader.Previous(span);
            ::truncate((dir / "f").c_str(), 100);
            while (reader.Previous(span)) {
            }
        },
        ::testing::ExitedWithCode(EIO), "");
}

// The variant for a reader whose outcome must not depend on the log: the
// same cut, and a long line whose start is searched for, stop the reading.
TEST(BackwardReader, AFileCutShorterStopsAReaderThatMustNotFail) {
    const struct {
        const char* what;
        std::string text;
        std::size_t block;
    } cases[] = {
        {"short lines", "0 line\n1 line\n2 line\n3 line\n4 line\n5 line\n", 8},
        {"a line longer than the carry", "x\n" + std::string(2000, '7') + "\n1 2\n", 16},
    };
    for (const auto& c : cases) {
        TempDir dir;
        sandbox::WriteFile(dir / "f", c.text);
        common::File file = common::File::OpenRead(dir / "f");
        logs::BackwardReader reader(file, common::RegularSize(file), c.block,
                                    logs::BackwardReader::Failure::kStop);
        logs::BackwardReader::Span span;
        ASSERT_TRUE(reader.Previous(span)) << c.what;
        EXPECT_FALSE(reader.Failed()) << c.what;
        ::truncate((dir / "f").c_str(), 1);
        while (reader.Previous(span)) {
        }
        EXPECT_TRUE(reader.Failed()) << c.what;
        EXPECT_FALSE(reader.Previous(span)) << c.what;
    }
}

// A directory opens for reading without an error, so a successful open does not rule it out; the
// size has to.
TEST(RegularSize, IsMinusOneForWhatCannotBeReadBackward) {
    TempDir dir;
    sandbox::WriteFile(dir / "f", "12345");
    common::File file = common::File::OpenRead(dir / "f");
    EXPECT_EQ(common::RegularSize(file), 5);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[1]);
    common::File pipe(ends[0], "pipe");
    EXPECT_EQ(common::RegularSize(pipe), -1);
    common::File folder = common::File::OpenRead(dir.path());
    EXPECT_EQ(common::RegularSize(folder), -1);
}

}  // namespace
