#pragma once

#include <cstdint>
#include <string_view>

#include "common/linereader.h"
#include "common/logs/traffic.h"

namespace netsampler {

// The two byte counters of ppp0 as ifconfig reports them; both -1 when the
// report held no reading.
struct TrafficReading {
    logs::Number RxBytes = -1;
    logs::Number TxBytes = -1;
};

// The counter whose digits start 9 characters after the label's first
// character; 0 when the label is missing or no digit stands there.
logs::Number CounterAfter(std::string_view line, std::string_view label);

// Reads the ifconfig report line by line: a failure marker in the first line
// gives no reading. After the first line, an "RX bytes" line gives both
// counters; without one, today's "RX packets ... bytes N" and "TX packets
// ... bytes N" lines give them (transmit 0 without its line);
// neither gives no reading.
TrafficReading ReadTrafficReport(common::LineReader& reader);

// Reads the capture the run made itself (see common::CaptureCommand) and
// closes it.
TrafficReading ReadTrafficCapture(common::File& capture);

}  // namespace netsampler
