#include "common/clock.h"

#include <sys/time.h>

namespace common {

std::int64_t EpochSeconds() {
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);  // fails only on a bad pointer
    return static_cast<std::int64_t>(tv.tv_sec);
}

}  // namespace common
