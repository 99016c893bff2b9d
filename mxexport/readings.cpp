#include "mxexport/readings.h"

#include "common/file.h"
#include "common/linereader.h"
#include "common/logs/newest.h"
#include "common/logs/temperature.h"
#include "mxexport/paths.h"

namespace mxexport {
namespace {

// A log that is not there leaves its series out; one that is there but
// cannot be read ends the run (File::OpenRead).
std::optional<common::File> OpenLog(const std::string& path) {
    if (!common::FileExists(path)) return std::nullopt;
    return common::File::OpenRead(path);
}

template <class Reading>
std::optional<Reading> NewestOf(const std::string& path, bool (*read)(std::string_view, Reading&)) {
    std::optional<common::File> log = OpenLog(path);
    if (!log) return std::nullopt;
    Reading reading{};
    if (!logs::FindNewestLine(*log, [&](std::string_view line) { return read(line, reading); }))
        return std::nullopt;
    return reading;
}

template <class Reading>
std::vector<Reading> HistoryOf(const std::string& path, bool (*read)(std::string_view, Reading&)) {
    std::vector<Reading> counted;
    std::optional<common::File> log = OpenLog(path);
    if (!log) return counted;
    common::LineReader lines(*log);
    Reading reading{};
    while (!lines.AtEnd()) {
        std::string_view line = lines.ReadLine();
        // A last line without its end may still be being written: the charts
        // refuse it, and so does the exporter.
        if (lines.Ended() && read(line, reading)) counted.push_back(reading);
    }
    KeepRisingRun(counted);
    return counted;
}

}  // namespace

bool ReadTrafficLine(std::string_view line, TrafficReading& reading) {
    return logs::ParseTrafficLine(line, reading);
}

bool ReadTemperatureLine(std::string_view line, TemperatureReading& reading) {
    return logs::CheckLoggedTemperatureLine(line, reading.Stamp, reading.Temps[0], reading.Temps[1],
                                            reading.Temps[2]);
}

Newest LoadNewest() {
    return {NewestOf(paths::kTrafficLog, ReadTrafficLine),
            NewestOf(paths::kTemperatureLog, ReadTemperatureLine)};
}

History LoadHistory() {
    return {HistoryOf(paths::kTrafficLog, ReadTrafficLine),
            HistoryOf(paths::kTemperatureLog, ReadTemperatureLine)};
}

}  // namespace mxexport
