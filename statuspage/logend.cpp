#include "statuspage/logend.h"

#include <fcntl.h>

#include "common/file.h"
#include "common/logs/newest.h"

namespace statuspage {

std::optional<std::string> LastEndedLine(const std::string& path, std::size_t block) {
    int fd = common::OpenRegular(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    common::File log(fd, path);  // closed unchecked on the way out: it was only read
    // Any ended line counts, whatever it holds: the stamp is judged later.
    std::optional<std::string> newest;
    auto take = [&](std::string_view line) {
        newest = std::string(line);
        return true;
    };
    logs::FindNewestLine(log, take, block, logs::BackwardReader::Failure::kStop, kLookBack);
    return newest;
}

}  // namespace statuspage
