#include "common/logend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "common/file.h"
#include "common/shortstring.h"

namespace common {
namespace {

// Reads the file backward from a given offset; every failure, a file that
// shrinks meanwhile included, gives no value.
class BackwardReader {
  public:
    BackwardReader(int fd, std::size_t block) : fd_(fd), buffer_(std::max<std::size_t>(block, 1)) {}

    // The offset of the last CR or LF before `before`; -1 when there is none,
    // no value when reading fails.
    std::optional<std::int64_t> LastLineEndBefore(std::int64_t before) {
        while (before > 0) {
            auto size = static_cast<std::int64_t>(buffer_.size());
            std::int64_t start = std::max<std::int64_t>(0, before - size);
            auto length = static_cast<std::size_t>(before - start);
            if (!ReadExactly(start, buffer_.data(), length)) return std::nullopt;
            for (std::size_t i = length; i > 0; --i) {
                char c = buffer_[i - 1];
                if (c == '\n' || c == '\r') return start + static_cast<std::int64_t>(i - 1);
            }
            before = start;
        }
        return -1;
    }

    bool ReadExactly(std::int64_t offset, char* into, std::size_t length) {
        while (length > 0) {
            ssize_t n = ::pread(fd_, into, length, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            into += n;
            length -= static_cast<std::size_t>(n);
            offset += n;
        }
        return true;
    }

  private:
    int fd_;
    std::vector<char> buffer_;
};

std::optional<std::string> LastEndedLineOf(int fd, std::size_t block) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    BackwardReader reader(fd, block);

    // Appends after this moment lie beyond the size taken here.
    std::optional<std::int64_t> end = reader.LastLineEndBefore(st.st_size);
    if (!end || *end < 0) return std::nullopt;
    std::int64_t line_end = *end;
    char before = 0;
    if (line_end > 0) {
        if (!reader.ReadExactly(line_end - 1, &before, 1)) return std::nullopt;
        // CR LF is one line end; a CR alone or an LF alone is one as well.
        if (before == '\r') {
            char at = 0;
            if (!reader.ReadExactly(line_end, &at, 1)) return std::nullopt;
            if (at == '\n') --line_end;
        }
    }

    std::optional<std::int64_t> previous = reader.LastLineEndBefore(line_end);
    if (!previous) return std::nullopt;
    std::int64_t line_start = *previous + 1;
    auto length = static_cast<std::size_t>(
        std::min<std::int64_t>(line_end - line_start, static_cast<std::int64_t>(kShortMax)));
    std::string line(length, '\0');
    if (!reader.ReadExactly(line_start, line.data(), length)) return std::nullopt;
    return line;
}

}  // namespace

std::optional<std::string> LastEndedLine(const std::string& path, std::size_t block) {
    int fd = OpenRegular(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> line = LastEndedLineOf(fd, block);
    ::close(fd);
    return line;
}

}  // namespace common
