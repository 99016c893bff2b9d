#include "netsampler/capture.h"

#include <limits>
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
// Kernels count in 64 bits, and the log holds a counter whole. A count past
// 2^63 - 1, which no kernel gives, is read as a counter without digits.
constexpr auto kCounterMost = static_cast<std::uint64_t>(std::numeric_limits<logs::Number>::max());

bool Contains(std::string_view line, std::string_view what) {
    return line.find(what) != std::string_view::npos;
}

// The run of decimal digits at the front of the text as a counter, whole: 0
// when empty or above 2^63 - 1.
logs::Number CounterValue(std::string_view digits) {
    // Leading zeros add nothing, so they never count toward the limit.
    common::DigitRun run = common::ReadDigits(digits, kCounterMost);
    return run.over ? 0 : static_cast<logs::Number>(run.value);
}

logs::Number PacketCounter(std::string_view line, std::string_view label) {
    return CounterValue(line.substr(netreport::BytesAfter(line, label)));
}

}  // namespace

logs::Number CounterAfter(std::string_view line, std::string_view label) {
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
