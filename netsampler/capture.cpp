#include "netsampler/capture.h"

#include "common/shortstring.h"

namespace netsampler {
namespace {

constexpr std::string_view kFailureMarker = "error fetching";
constexpr std::string_view kRxLabel = "RX bytes";
constexpr std::string_view kTxLabel = "TX bytes";
// The label's 8 characters and the separator after it, whatever it is.
constexpr std::size_t kDigitsOffset = 9;

bool Contains(std::string_view line, std::string_view what) {
    return line.find(what) != std::string_view::npos;
}

}  // namespace

std::int32_t CounterValue(std::string_view digits) {
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos) return 0;
    digits.remove_prefix(first);
    // Leading zeros are gone, so more than ten digits is always too large.
    if (digits.size() > 10) return 0;
    std::int64_t value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value > INT32_MAX ? 0 : static_cast<std::int32_t>(value);
}

std::int32_t CounterAfter(std::string_view line, std::string_view label) {
    std::size_t at = line.find(label);
    if (at == std::string_view::npos || at + kDigitsOffset >= line.size()) return 0;
    std::string_view rest = line.substr(at + kDigitsOffset);
    std::size_t n = 0;
    while (n < rest.size() && common::IsDigit(rest[n]))
        ++n;
    return CounterValue(rest.substr(0, n));
}

TrafficReading ReadTrafficReport(common::LineReader& reader) {
    if (Contains(reader.ReadLine(), kFailureMarker)) return {};
    std::string_view line;
    do {
        line = reader.ReadLine();
    } while (!Contains(line, kRxLabel) && !reader.AtEnd());
    if (!Contains(line, kRxLabel)) return {};
    // A report without the transmit label still needs a counter that keeps
    // -1 for the pair of a failed reading only.
    return {CounterAfter(line, kRxLabel), CounterAfter(line, kTxLabel)};
}

TrafficReading ReadTrafficCapture(const std::string& path) {
    common::File capture = common::File::OpenRead(path);
    common::LineReader reader(capture);
    TrafficReading reading = ReadTrafficReport(reader);
    capture.Close();
    return reading;
}

std::string TrafficLogLine(std::int32_t stamp, TrafficReading reading) {
    return std::to_string(stamp) + ' ' + std::to_string(reading.RxBytes) + ' ' +
           std::to_string(reading.TxBytes);
}

}  // namespace netsampler
