#include "statuspage/logend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "statuspage/freshness.h"
#include "tests/support/sandbox.h"
#include "tests/support/skip.h"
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

// The look-back's edge: the last ended line counts when it and the line end
// before it lie within the log's last kLookBack bytes, or it starts the log.
TEST(LastEndedLine, LooksBackNoFurtherThanItsBound) {
    const std::size_t k = statuspage::kLookBack;
    // A line of `length` characters that a reader starting anywhere inside
    // it would still take for a line with a stamp.
    auto line = [](std::size_t length) {
        std::string text = "1000000";
        while (text.size() < length)
            text += " 1000000";
        return text.substr(0, length);
    };
    const struct {
        const char* what;
        std::string before;  // what lies before the line: the line end first
        std::size_t length;
        std::string end, after;
        bool found;
    } cases[] = {
        {"the line end before it is the bound's first byte", "999000 1 2\n", k - 2, "\n", "", true},
        {"the line end before it lies one byte beyond", "999000 1 2\n", k - 1, "\n", "", false},
        {"ended by CR LF, just inside", "999000 1 2\n", k - 3, "\r\n", "", true},
        {"ended by CR LF, just beyond", "999000 1 2\n", k - 2, "\r\n", "", false},
        {"CR LF before it, its LF the first byte", "999000 1 2\r\n", k - 2, "\n", "", true},
        {"CR LF before it, its LF beyond", "999000 1 2\r\n", k - 1, "\n", "", false},
        {"CR before it, just inside", "999000 1 2\r", k - 2, "\n", "", true},
        {"CR before it, just beyond", "999000 1 2\r", k - 1, "\n", "", false},
        {"a line being written behind it, just inside", "999000 1 2\n", k - 8, "\n", "100006", true},
        {"a line being written behind it, just beyond", "999000 1 2\n", k - 7, "\n", "100006",
         false},
        {"it starts a log of the bound's length", "", k - 1, "\n", "", true},
        {"it starts a log a byte longer", "", k, "\n", "", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string text = line(c.length);
        sandbox::WriteFile(dir / "log", c.before + text + c.end + c.after);
        const std::optional<std::string> want =
            c.found ? std::optional<std::string>(text.substr(0, 255)) : kNone;
        for (std::size_t block : {7u, 4096u, 1u << 21}) {
            EXPECT_EQ(statuspage::LastEndedLine(dir / "log", block), want)
                << c.what << ", blocks of " << block;
        }
    }
}

// The bytes this thread has read through read calls, as the kernel counts them.
std::optional<std::int64_t> BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string name;
    std::int64_t value = 0;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return std::nullopt;
}

TEST(LastEndedLine, ReadsOnlyTheBoundOfAHugeLogWithoutLineEnds) {
    TempDir dir;
    const std::string log = dir / "log";
    const off_t size = off_t{3} << 30;  // sparse: zeros that take no disk
    const std::string head = "1000000 1 2 ";
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const bool sparse = ::ftruncate(fd, size) == 0;
    ::close(fd);
    MOXBREL_NEED(sparse, "the test folder's file system holds no sparse 3 GiB file");
    const std::optional<std::int64_t> before = BytesRead();
    MOXBREL_NEED(before.has_value(), "/proc/self/io gives no count of bytes read");
    EXPECT_EQ(statuspage::LastEndedLine(log), kNone);
    const std::optional<std::int64_t> after = BytesRead();
    ASSERT_TRUE(after.has_value());
    EXPECT_LT(*after - *before, 2 * statuspage::kLookBack);

    // A stamp at the start and a line end at the very end: one line 3 GiB
    // long, whose start lies far beyond the bound.
    fd = ::open(log.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::pwrite(fd, "\n", 1, size - 1), 1);
    ::close(fd);
    EXPECT_EQ(statuspage::LastEndedLine(log), kNone);
    EXPECT_EQ(statuspage::LogAge(log, 1000060), -1);
}

}  // namespace
