#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// Every text of the system (lines, keys, values, paths, command lines) holds
// at most this many characters; longer texts are cut, never refused.
inline constexpr std::size_t kShortMax = 255;

inline constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

inline std::string_view CutShort(std::string_view s) {
    return s.substr(0, kShortMax);
}

inline std::string ShortString(std::string_view s) {
    return std::string(CutShort(s));
}

inline std::string_view SkipBlanksAndTabs(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

}  // namespace common
