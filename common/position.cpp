#include "common/position.h"

#include <unistd.h>

#include <cerrno>

#include "common/fail.h"

namespace common {

std::int64_t ReadPosition(File& file) {
    off_t at = ::lseek(file.fd(), 0, SEEK_CUR);
    if (at < 0 && errno != ESPIPE) IoFailErrno("seek", file.path());
    return at < 0 ? -1 : std::int64_t{at};
}

void SeekTo(File& file, std::int64_t offset) {
    if (::lseek(file.fd(), static_cast<off_t>(offset), SEEK_SET) < 0)
        IoFailErrno("seek", file.path());
}

}  // namespace common
