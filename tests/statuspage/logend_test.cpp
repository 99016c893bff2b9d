#include "statuspage/logend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {

const std::optional<std::string> kNone;

TEST(LastEndedLine, TakesTheLastLineThatHasItsEnd) {
    const std::string long_line(300, '7');
    const struct {
        const char* what;
        std::string content;
        std::optional<std::string> line;
    } cases[] = {
        {"empty file", "", kNone},
        {"no line end at all", "1700000000 5 6", kNone},
        {"one line", "1 2 3\n", "1 2 3"},
        {"a last line still being written", "1 2 3\n4 5", "1 2 3"},
        {"the newest of several", "1 2 3\n4 5 6\n", "4 5 6"},
        {"CR LF", "1 2 3\r\n4 5 6\r\n", "4 5 6"},
        {"CR alone", "1 2 3\r4 5 6\r", "4 5 6"},
        {"CR alone, then a partial line", "1 2 3\r4 5", "1 2 3"},
        {"a last empty line", "1 2 3\n\n", ""},
        {"only a line end", "\n", ""},
        {"CR then CR LF: an empty line", "1 2 3\r\r\n", ""},
        {"LF then CR: an empty line", "1 2 3\n\r", ""},
        {"a long line is cut", "x\n" + long_line + "\n", std::string(255, '7')},
        {"a long partial line behind", "9 8 7\n" + long_line, "9 8 7"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        sandbox::WriteFile(dir / "log", c.content);
        // Small blocks put line ends, CR LF pairs and line starts on block edges.
        for (std::size_t block : {1u, 2u, 3u, 7u, 4096u}) {
            EXPECT_EQ(statuspage::LastEndedLine(dir / "log", block), c.line)
                << c.what << ", blocks of " << block;
        }
    }
}

TEST(LastEndedLine, NoValueForWhatIsNotARegularFile) {
    TempDir dir;
    EXPECT_EQ(statuspage::LastEndedLine(dir / "missing"), kNone);
    EXPECT_EQ(statuspage::LastEndedLine(dir.path()), kNone);
    // A FIFO without a writer: the call returns instead of waiting.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(statuspage::LastEndedLine(dir / "fifo"), kNone);
}

TEST(LastEndedLine, ReadsOnlyTheEndOfAHugeLog) {
    TempDir dir;
    const std::string log = dir / "log";
    // A sparse terabyte: reading it from the start would not end in any
    // reasonable time, so the answer shows the log was read from its end.
    const off_t size = off_t{1} << 40;
    const std::string tail = "\n1700000000 1 2\n17000";
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    bool sparse = ::ftruncate(fd, size) == 0 &&
                  ::pwrite(fd, tail.data(), tail.size(), size - static_cast<off_t>(tail.size())) ==
                      static_cast<ssize_t>(tail.size());
    ::close(fd);
    if (!sparse) GTEST_SKIP() << "the test folder's file system holds no sparse terabyte";
    EXPECT_EQ(statuspage::LastEndedLine(log), "1700000000 1 2");
}

}  // namespace
