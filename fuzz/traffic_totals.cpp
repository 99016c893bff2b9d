// The traffic log's totals by day (counting::CountLog, which takes runs of
// usual lines whole and reads in large blocks) against a plain reading of
// the same bytes: every ended line, cut to 255 characters, through the line
// check and the counting rule one at a time. The first byte picks the link
// (a slow one makes failed readings between lines count as restarts) and
// whether days are UTC or the local time of Europe/Berlin; the rest is the
// log, repeated to reach past a read block when short.

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "common/counting.h"
#include "common/logs/traffic.h"
#include "fuzz/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const bool zone = [] {
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
        return true;
    }();
    (void)zone;
    const std::uint8_t pick = data[0];
    const counting::Link link =
        pick & 1 ? counting::Link{10, 1} : counting::Link{1000000, 128000};
    const bool utc = (pick & 2) != 0;
    std::string text(fuzz::Bytes(data + 1, size - 1));
    // Up to a little over one 256 KiB block: the same lines again and again,
    // so that runs of them cross the block's end at every place.
    if ((pick & 4) != 0 && !text.empty())
        while (text.size() < (1u << 18) + 4096)
            text += text;

    counting::Tally plain(link, utc);
    for (std::string_view line : fuzz::EndedLines(text)) {
        logs::TrafficSample sample{};
        if (logs::ParseTrafficLine(line, sample)) plain.Take(sample);
    }
    fuzz::Require(counting::CountLog(fuzz::InputFile(text), link, utc) == plain.Days());
    return 0;
}
