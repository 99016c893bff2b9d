#include "statuspage/logend.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "common/backward.h"
#include "common/file.h"

namespace statuspage {

std::optional<std::string> LastEndedLine(const std::string& path, std::size_t block) {
    int fd = common::OpenRegular(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    common::File log(fd, path);  // closed unchecked on the way out: it was only read
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // Appends after this moment lie beyond the size taken here.
    common::BackwardReader reader(log, st.st_size, block, common::BackwardReader::Failure::kStop,
                                  st.st_size - kLookBack);
    common::BackwardReader::Span span;
    while (reader.Previous(span)) {
        std::optional<std::string_view> newest;
        for (const char* at = span.begin; at < span.end;) {
            const common::SpanLine line = common::LineAt(at, span.end);
            if (line.ended) newest = line.text;
            at = line.next;
        }
        if (newest) return std::string(*newest);
    }
    return std::nullopt;
}

}  // namespace statuspage
