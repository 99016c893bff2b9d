// The backward reader at many block sizes against a plain forward split of
// the same bytes (LF, CR and CR LF end a line; a line is cut at 255
// characters; a last line may have no end): the spans, split and put back in
// file order, must give every line with its end and its offset, and the look
// ahead past each span the file's own bytes. statuspage::LastEndedLine, the
// page's own reading of a log's end, must give the last line that has its
// end. A second reader, with a floor the same two bytes pick, must give
// exactly the lines that start past the floor.
//
// Input: two bytes pick the block size, the rest is the file.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file.h"
#include "common/logs/backward.h"
#include "common/shortstring.h"
#include "fuzz/input.h"
#include "statuspage/logend.h"

namespace {

struct Line {
    std::string_view text;
    bool ended;
    std::size_t offset;
};

// A span split into its lines, each with its offset in the file.
std::vector<Line> LinesOf(const logs::BackwardReader::Span& span) {
    std::vector<Line> lines;
    for (const char* p = span.begin; p < span.end;) {
        logs::SpanLine l = logs::LineAt(p, span.end);
        lines.push_back(
            {l.text, l.ended, static_cast<std::size_t>(span.offset + (p - span.begin))});
        p = l.next;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t pick = std::size_t{data[0]} << 8 | data[1];
    const std::size_t block = pick >= 0xF000 ? std::size_t{1} << 18 : pick % 700 + 1;
    const std::string_view text = fuzz::Bytes(data + 2, size - 2);
    const std::string& path = fuzz::InputFile(text);

    std::vector<Line> forward;
    std::optional<std::string_view> last_ended;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        std::string_view line = fuzz::NextLine(text, at);
        const bool ended = start + line.size() < text.size();
        forward.push_back({common::CutShort(line), ended, start});
        if (ended) last_ended = common::CutShort(line);
    }

    common::File file = common::File::OpenRead(path);
    const std::int64_t file_size = common::RegularSize(file);
    fuzz::Require(file_size == static_cast<std::int64_t>(text.size()));
    logs::BackwardReader reader(file, file_size, block);
    logs::BackwardReader::Span span;
    std::size_t upto = forward.size();  // the lines not given yet
    std::size_t end_offset = text.size();
    while (reader.Previous(span)) {
        fuzz::Require(span.begin < span.end);
        // The look ahead: the file's bytes after the span, zeros past its end.
        const std::size_t real =
            std::min(text.size() - end_offset, logs::BackwardReader::kLookAhead);
        fuzz::Require(std::memcmp(span.end, text.data() + end_offset, real) == 0);
        for (std::size_t i = real; i < logs::BackwardReader::kLookAhead; ++i)
            fuzz::Require(span.end[i] == 0);
        const std::vector<Line> lines = LinesOf(span);
        fuzz::Require(lines.size() <= upto);
        upto -= lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& want = forward[upto + i];
            fuzz::Require(lines[i].text == want.text && lines[i].ended == want.ended &&
                          lines[i].offset == want.offset);
        }
        end_offset = static_cast<std::size_t>(span.offset);
    }
    fuzz::Require(upto == 0 && end_offset == 0);

    const std::size_t floor = pick % (text.size() + 1);
    logs::BackwardReader above(file, file_size, block, logs::BackwardReader::Failure::kEndRun,
                               static_cast<std::int64_t>(floor));
    std::size_t first = 0;  // the first line that starts past the floor
    while (floor > 0 && first < forward.size() && forward[first].offset <= floor)
        ++first;
    upto = forward.size();
    while (above.Previous(span)) {
        const std::vector<Line> lines = LinesOf(span);
        fuzz::Require(lines.size() <= upto - first);
        upto -= lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& want = forward[upto + i];
            fuzz::Require(lines[i].text == want.text && lines[i].ended == want.ended &&
                          lines[i].offset == want.offset);
        }
    }
    fuzz::Require(upto == first);

    const std::optional<std::string> last = statuspage::LastEndedLine(path, block);
    fuzz::Require(last.has_value() == last_ended.has_value());
    if (last) fuzz::Require(*last == *last_ended);
    file.Close();
    return 0;
}
