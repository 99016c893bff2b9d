#pragma once

#include <cstdint>
#include <string>

namespace common {

// 1023 B, 1.0 KiB, 15.3 GiB: one decimal from a KiB on.
std::string HumanBytes(std::uint64_t bytes);
// "12.7%": part of whole, one decimal; 0.0% of a whole below 1.
std::string Percent(std::uint64_t part, std::int64_t whole);

}  // namespace common
