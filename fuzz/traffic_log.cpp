// netchart's log reader as a whole against a plain reading of the same bytes:
// every line through the line reader and the line check into a temporary,
// the newest `capacity` accepted samples kept in order. The first byte picks
// a small capacity (1 to 16), so that the table wraps; the rest is the log.

#include <cstdint>
#include <deque>

#include "common/file.h"
#include "common/linereader.h"
#include "fuzz/input.h"
#include "netchart/traffic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::int32_t capacity = data[0] % 16 + 1;
    const std::string& path = fuzz::InputFile(fuzz::Bytes(data + 1, size - 1));

    std::deque<netchart::TrafficSample> kept;
    common::File plain = common::File::OpenRead(path);
    common::LineReader reader(plain);
    while (!reader.AtEnd()) {
        netchart::TrafficSample sample{};
        if (!netchart::ParseTrafficLine(reader.ReadLine(), sample)) continue;
        kept.push_back(sample);
        if (kept.size() > static_cast<std::size_t>(capacity)) kept.pop_front();
    }
    plain.Close();

    // The table takes the log over: it reads the counters again from it.
    common::File log = common::File::OpenRead(path);
    netchart::ReadTrafficSamples(log, capacity);

    fuzz::Require(netchart::TrafficSampleCount == static_cast<std::int32_t>(kept.size()));
    for (std::int32_t i = 0; i < netchart::TrafficSampleCount; ++i)
        fuzz::Require(netchart::TrafficSampleAt(i) == kept[static_cast<std::size_t>(i)]);
    return 0;
}
