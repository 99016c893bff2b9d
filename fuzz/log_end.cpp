// The last ended line of a log, read backward from the end at many block
// sizes, against a plain forward split of the same bytes (LF, CR and CR LF
// end a line; a last line without its end does not count; the line is cut
// at 255 characters), and statuspage's stamp of that line against a plain
// reading of its first field.
//
// Input: two bytes pick the block size, the rest is the log.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/shortstring.h"
#include "fuzz/input.h"
#include "statuspage/freshness.h"
#include "statuspage/logend.h"

namespace {

std::optional<std::string> PlainLastEndedLine(std::string_view text) {
    std::optional<std::string> last;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        last = common::ShortString(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return last;
}

std::optional<std::int64_t> PlainStamp(std::string_view line) {
    const std::string field(line.substr(0, line.find(' ')));
    if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // No age is taken from a stamp that leaves no room for a 32-bit moment
    // below the 64-bit limit.
    const std::size_t first = field.find_first_not_of('0');
    if (first == std::string::npos) return 0;
    if (field.size() - first > 19) return std::nullopt;
    const unsigned long long value = std::stoull(field.substr(first));
    if (value > static_cast<unsigned long long>(INT64_MAX) - (1ull << 32)) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t pick = std::size_t{data[0]} << 8 | data[1];
    const std::size_t block = pick >= 0xF000 ? 4096 : pick % 300 + 1;
    const std::string_view text = fuzz::Bytes(data + 2, size - 2);

    const std::optional<std::string> line = statuspage::LastEndedLine(fuzz::InputFile(text), block);
    fuzz::Require(line == PlainLastEndedLine(text));
    if (line) fuzz::Require(statuspage::LineStamp(*line) == PlainStamp(*line));
    return 0;
}
