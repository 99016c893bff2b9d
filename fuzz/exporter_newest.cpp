// mxexport's backward search for the newest line against the last line a
// forward reading accepts, for both logs' checks, at a block size the first
// byte picks (small ones put line ends and the 255-character cut across
// block edges); and the temperature check that takes -1 readings against
// the chart's, which must agree wherever no reading is -1.

#include <cstdint>
#include <optional>

#include "common/file.h"
#include "common/linereader.h"
#include "common/logs/newest.h"
#include "common/logs/temperature.h"
#include "fuzz/input.h"
#include "mxexport/readings.h"

namespace {

std::size_t BlockSize(std::uint8_t pick) {
    return pick >= 0x80 ? std::size_t{1} << 16 : std::size_t{pick} * 3 + 1;
}

template <class Reading>
void Compare(const std::string& path, std::size_t block, bool (*read)(std::string_view, Reading&)) {
    std::optional<Reading> forward;
    {
        common::File log = common::File::OpenRead(path);
        common::LineReader lines(log);
        while (!lines.AtEnd()) {
            Reading r{};
            std::string_view line = lines.ReadLine();
            if (lines.Ended() && read(line, r)) forward = r;
        }
    }
    common::File log = common::File::OpenRead(path);
    Reading found{};
    const bool any = logs::FindNewestLine(
        log, [&](std::string_view line) { return read(line, found); }, block);
    fuzz::Require(any == forward.has_value());
    if (any) fuzz::Require(found == *forward);
}

void CompareChecks(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::string_view line = fuzz::NextLine(text, at).substr(0, 255);
        mxexport::TemperatureReading logged{};
        logs::Number s = 0, t1 = 0, t2 = 0, t3 = 0;
        const bool chart = logs::CheckTemperatureLine(line, s, t1, t2, t3);
        const bool exporter = mxexport::ReadTemperatureLine(line, logged);
        if (chart)
            fuzz::Require(exporter && logged == mxexport::TemperatureReading{s, {t1, t2, t3}});
        if (exporter && logged.Temps[0] != -1 && logged.Temps[1] != -1 && logged.Temps[2] != -1)
            fuzz::Require(chart);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = fuzz::Bytes(data + 1, size - 1);
    const std::string& path = fuzz::InputFile(text);
    const std::size_t block = BlockSize(data[0]);
    Compare(path, block, mxexport::ReadTrafficLine);
    Compare(path, block, mxexport::ReadTemperatureLine);
    CompareChecks(text);
    return 0;
}
