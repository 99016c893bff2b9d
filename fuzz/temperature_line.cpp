// tempchart's line parser, which takes the usual line in place, against the
// line check on the lines of the same bytes that have their end (the parser
// refuses a last line without one). Both go through the whole input; the
// samples each accepts, in order, must be the same. The first byte picks the parser's block size
// (small ones move the usual line across block ends); the rest is the log.

#include <cstdint>
#include <vector>

#include "common/file.h"
#include "common/linereader.h"
#include "common/logs/temperature.h"
#include "fuzz/input.h"

namespace {

// The values of a line, whole.
struct Report {
    logs::Number Stamp;
    logs::Long3 Temps;

    friend bool operator==(const Report&, const Report&) = default;
};

std::size_t BlockSize(std::uint8_t pick) {
    return pick >= 0x80 ? std::size_t{1} << 16 : std::size_t{pick} * 3 + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string& path = fuzz::InputFile(fuzz::Bytes(data + 1, size - 1));

    std::vector<Report> checked;
    for (std::string_view line : fuzz::EndedLines(fuzz::Bytes(data + 1, size - 1))) {
        Report r{};
        if (logs::CheckTemperatureLine(line, r.Stamp, r.Temps[0], r.Temps[1], r.Temps[2]))
            checked.push_back(r);
    }

    std::vector<Report> parsed;
    common::File log = common::File::OpenRead(path);
    common::LineReader reader(log, BlockSize(data[0]));
    while (!reader.AtEnd()) {
        Report r{};
        if (logs::ParseTemperatureLine(reader, r.Stamp, r.Temps[0], r.Temps[1], r.Temps[2]))
            parsed.push_back(r);
        fuzz::Require(parsed.size() <= checked.size() &&
                      (parsed.empty() || parsed.back() == checked[parsed.size() - 1]));
    }
    log.Close();
    fuzz::Require(parsed.size() == checked.size());
    return 0;
}
