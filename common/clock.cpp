#include "common/clock.h"

#include <sys/time.h>

namespace common {

std::int64_t EpochSeconds() {
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    return static_cast<std::int64_t>(tv.tv_sec);
}

}  // namespace common
