#pragma once

#include <cstdint>
#include <string_view>

// One line of netst.log as its readers accept it: netchart, and mxexport,
// which links this alone.
namespace netchart {

struct TrafficSample {
    std::int32_t Stamp;
    std::int32_t RxBytes;  // -1: the sampler found no reading
    std::int32_t TxBytes;

    friend bool operator==(const TrafficSample&, const TrafficSample&) = default;
};

// Three integers separated by single spaces, more spaces allowed only before
// the third; anything else leaves the line out. May leave partial values in
// `sample` when it refuses the line.
bool ParseTrafficLine(std::string_view line, TrafficSample& sample);

}  // namespace netchart
