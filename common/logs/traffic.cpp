#include "common/logs/traffic.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "common/digits.h"

namespace logs {

bool ReadNumber(std::string_view& text, Number& out) {
    const bool negative = text.starts_with('-');
    std::string_view digits = text.substr(negative ? 1 : 0);
    // The most a Number holds, one more below zero.
    constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<Number>::max());
    common::DigitRun run = common::ReadDigits(digits, negative ? kMost + 1 : kMost);
    if (run.length == 0 || run.over) return false;
    // Negated in unsigned arithmetic: the lowest Number has no positive twin.
    out = static_cast<Number>(negative ? 0 - run.value : run.value);
    text = digits.substr(run.length);
    return true;
}

bool ParseTrafficLine(std::string_view line, TrafficSample& sample) {
    // Every character of an accepted line is a digit, a minus or a space, so
    // the field conversions alone decide.
    if (!ReadNumber(line, sample.Stamp) || !line.starts_with(' ')) return false;
    line.remove_prefix(1);
    if (!ReadNumber(line, sample.RxBytes) || !line.starts_with(' ')) return false;
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    return ReadNumber(line, sample.TxBytes) && line.empty();
}

std::string TrafficLogLine(Number stamp, Number rx_bytes, Number tx_bytes) {
    return std::to_string(stamp) + ' ' + std::to_string(rx_bytes) + ' ' + std::to_string(tx_bytes);
}

}  // namespace logs
