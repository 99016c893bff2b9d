#pragma once

#include <cstddef>
#include <string_view>

// The interface report of today's net-tools, which has no "RX bytes" label
// but prints each direction's byte count on its packet line:
//   RX packets 1146  bytes 1636488 (1.5 MiB)
// The traffic sampler and the status page both read these lines.
namespace common::netreport {

inline constexpr std::string_view kRxPackets = "RX packets";
inline constexpr std::string_view kTxPackets = "TX packets";

// Where the byte count's digits start in a line that holds `label` and,
// somewhere after it, "bytes" and one blank; npos in any other line.
inline std::size_t BytesAfter(std::string_view line, std::string_view label) {
    constexpr std::string_view kBytes = "bytes ";
    std::size_t at = line.find(label);
    if (at == std::string_view::npos) return std::string_view::npos;
    std::size_t bytes = line.find(kBytes, at + label.size());
    return bytes == std::string_view::npos ? bytes : bytes + kBytes.size();
}

inline bool IsPacketLine(std::string_view line, std::string_view label) {
    return BytesAfter(line, label) != std::string_view::npos;
}

}  // namespace common::netreport
