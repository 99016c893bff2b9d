#include "netsampler/capture.h"

#include <optional>

#include "common/digits.h"
#include "common/netreport.h"
#include "common/shortstring.h"

namespace netsampler {
namespace {

namespace netreport = common::netreport;

constexpr std::string_view kFailureMarker = "error fetching";
constexpr std::string_view kRxLabel = "RX bytes";
constexpr std::string_view kTxLabel = "TX bytes";
// The label's 8 characters and the separator after it, whatever it is.
constexpr std::size_t kDigitsOffset = 9;
// Today's kernels count in 64 bits; the log holds the count modulo 2^31, so
// a busy link shows one drop per 2 GiB (drawn like a redial), not zeros.
constexpr std::uint64_t kPacketModulus = std::uint64_t{1} << 31;

bool Contains(std::string_view line, std::string_view what) {
    return line.find(what) != std::string_view::npos;
}

std::int32_t PacketCounter(std::string_view line, std::string_view label) {
    std::size_t at = netreport::BytesAfter(line, label);
    return static_cast<std::int32_t>(
        common::ReadDigitsModulo(line.substr(at), kPacketModulus).value);
}

}  // namespace

std::int32_t CounterValue(std::string_view digits) {
    // Leading zeros add nothing, so they never count toward the limit.
    common::DigitRun run = common::ReadDigits(digits, INT32_MAX);
    return run.over ? 0 : static_cast<std::int32_t>(run.value);
}

std::int32_t CounterAfter(std::string_view line, std::string_view label) {
    std::size_t at = line.find(label);
    if (at == std::string_view::npos || at + kDigitsOffset >= line.size()) return 0;
    return CounterValue(line.substr(at + kDigitsOffset));
}

TrafficReading ReadTrafficReport(common::LineReader& reader) {
    if (Contains(reader.ReadLine(), kFailureMarker)) return {};
    // The old label decides wherever it stands, so the packet lines of
    // today's layout are only kept until the whole report has been seen.
    std::optional<std::string> rx_line, tx_line;
    while (!reader.AtEnd()) {
        std::string_view line = reader.ReadLine();
        // A report without the transmit label still needs a counter that
        // keeps -1 for the pair of a failed reading only.
        if (Contains(line, kRxLabel))
            return {CounterAfter(line, kRxLabel), CounterAfter(line, kTxLabel)};
        if (!rx_line && netreport::IsPacketLine(line, netreport::kRxPackets)) rx_line = line;
        if (!tx_line && netreport::IsPacketLine(line, netreport::kTxPackets)) tx_line = line;
    }
    if (!rx_line) return {};
    return {PacketCounter(*rx_line, netreport::kRxPackets),
            tx_line ? PacketCounter(*tx_line, netreport::kTxPackets) : 0};
}

TrafficReading ReadTrafficCapture(common::File& capture) {
    common::LineReader reader(capture);
    TrafficReading reading = ReadTrafficReport(reader);
    capture.Close();
    return reading;
}

}  // namespace netsampler
