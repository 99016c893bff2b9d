#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "netchart/columns.h"
#include "netchart/pixels.h"
#include "netchart/traffic.h"
#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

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

// The samples as the lines of a log, read the way a run reads its log.
inline void UseSamples(const std::vector<netchart::TrafficSample>& samples) {
    std::string log;
    for (const netchart::TrafficSample& s : samples)
        log += std::to_string(s.Stamp) + ' ' + std::to_string(s.RxBytes) + ' ' +
               std::to_string(s.TxBytes) + '\n';
    TempDir dir;
    sandbox::WriteFile(dir / "netst.log", log);
    common::File file = common::File::OpenRead(dir / "netst.log");
    netchart::ReadTrafficSamples(file);
}

inline double FillWeight(netchart::Colour c) {
    return (c >> 24) / 255.0;
}

}  // namespace chart_state
