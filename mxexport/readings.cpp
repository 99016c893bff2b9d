#include "mxexport/readings.h"

#include <algorithm>

#include "common/file.h"
#include "common/linereader.h"
#include "common/position.h"
#include "common/shortstring.h"
#include "mxexport/paths.h"
#include "tempchart/line.h"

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
    if (!FindNewestLine(*log, [&](std::string_view line) { return read(line, reading); }))
        return std::nullopt;
    return reading;
}

template <class Reading>
std::vector<Reading> HistoryOf(const std::string& path, bool (*read)(std::string_view, Reading&)) {
    std::vector<Reading> kept;
    std::optional<common::File> log = OpenLog(path);
    if (!log) return kept;
    common::LineReader lines(*log);
    Reading reading{};
    while (!lines.AtEnd()) {
        if (read(lines.ReadLine(), reading)) Keep(kept, reading);
    }
    return kept;
}

}  // namespace

bool ReadTrafficLine(std::string_view line, TrafficReading& reading) {
    return netchart::ParseTrafficLine(line, reading);
}

bool ReadTemperatureLine(std::string_view line, TemperatureReading& reading) {
    return tempchart::CheckLoggedTemperatureLine(line, reading.Stamp, reading.Temps[0],
                                                 reading.Temps[1], reading.Temps[2]);
}

Newest LoadNewest() {
    return {NewestOf(paths::kTrafficLog, ReadTrafficLine),
            NewestOf(paths::kTemperatureLog, ReadTemperatureLine)};
}

History LoadHistory() {
    return {HistoryOf(paths::kTrafficLog, ReadTrafficLine),
            HistoryOf(paths::kTemperatureLog, ReadTemperatureLine)};
}

// The one backward search of the exporter; the charts' backward reader is
// meant to take its place. Each line is the run of bytes between two line
// ends (CR and LF alike: the empty run inside a CR LF is no line any reader
// accepts), cut to its first 255 characters. `carry` holds the first bytes
// of the line that runs on past the block being searched.
bool FindNewestLine(common::File& log, const std::function<bool(std::string_view)>& accept,
                    std::size_t block) {
    std::vector<char> buf(block);
    std::string carry;
    std::string joined;
    auto check = [&](const char* begin, std::size_t length) {
        if (length >= common::kShortMax || carry.empty())
            return accept(common::CutShort({begin, length}));
        joined.assign(begin, length);
        joined += carry;
        return accept(common::CutShort(joined));
    };
    std::int64_t offset = common::FileSize(log);
    while (offset > 0) {
        const auto n =
            static_cast<std::size_t>(std::min<std::int64_t>(offset, std::int64_t(block)));
        offset -= static_cast<std::int64_t>(n);
        common::ReadAt(log, buf.data(), n, offset);
        std::size_t end = n;
        for (std::size_t i = n; i-- > 0;) {
            if (buf[i] != '\n' && buf[i] != '\r') continue;
            if (check(buf.data() + i + 1, end - i - 1)) return true;
            carry.clear();
            end = i;
        }
        std::string front(buf.data(), std::min(end, common::kShortMax));
        carry = common::CutShort(front + carry);
    }
    return accept(carry);
}

}  // namespace mxexport
