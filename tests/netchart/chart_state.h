#pragma once

#include <cstring>
#include <vector>

#include "netchart/columns.h"
#include "netchart/pixels.h"
#include "netchart/traffic.h"

// The program-wide state of netchart as a fresh run finds it, for tests that
// run its routines one after another in one process.
namespace chart_state {

inline void Reset(int minutes = 1) {
    netchart::TrafficSampleCount = 0;
    netchart::ChartMode = -1;
    netchart::TrafficColumnMinutes = minutes;
    netchart::TrafficColumnSeconds = minutes * 60;
    std::memset(netchart::TrafficChart, 0, sizeof netchart::TrafficChart);
    std::memset(netchart::TrafficFrame, 0, sizeof netchart::TrafficFrame);
}

inline void UseSamples(const std::vector<netchart::TrafficSample>& samples) {
    for (std::size_t i = 0; i < samples.size(); ++i)
        netchart::TrafficSamples[i] = samples[i];
    netchart::TrafficSampleCount = static_cast<std::int32_t>(samples.size());
}

// The pixel arithmetic of the chart: c over p at weight w.
inline netchart::Colour Over(netchart::Colour p, netchart::Colour c, double w) {
    return netchart::ScaleColour(p, 1 - w) + netchart::ScaleColour(c, w);
}

inline double FillWeight(netchart::Colour c) {
    return (c >> 24) / 255.0;
}

}  // namespace chart_state
