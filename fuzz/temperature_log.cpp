// tempchart's log reader as a whole against a plain reading of the same
// bytes: every line through the line reader and the line check into
// temporaries, the newest `capacity` accepted samples kept in order. The
// first byte picks a small capacity (1 to 16), so that the table fills before
// the log's start, and a block size for reading the log from its end (1 to
// 57 bytes or the usual one), so that lines cross the blocks' borders; the
// rest is the log.

#include <cstdint>
#include <deque>

#include "common/file.h"
#include "fuzz/input.h"
#include "tempchart/samples.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::int32_t capacity = data[0] % 16 + 1;
    const std::size_t block =
        data[0] >= 0xF0 ? std::size_t{1} << 14 : std::size_t{data[0]} / 16 * 4 + 1;
    const std::string& path = fuzz::InputFile(fuzz::Bytes(data + 1, size - 1));

    const std::deque<tempchart::Report> kept = fuzz::NewestAccepted<tempchart::Report>(
        path, static_cast<std::size_t>(capacity),
        [](std::string_view line, tempchart::Report& r) { return tempchart::CheckReport(line, r); });

    common::File log = common::File::OpenRead(path);
    tempchart::ReadTemperatureSamples(log, capacity, block);
    log.Close();

    fuzz::Require(tempchart::TemperatureSampleCount == static_cast<std::int32_t>(kept.size()));
    for (std::size_t i = 0; i < kept.size(); ++i)
        fuzz::Require(tempchart::TemperatureSamples[i] == kept[i]);
    return 0;
}
