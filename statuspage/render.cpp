#include "statuspage/render.h"

#include <algorithm>

#include "common/fail.h"
#include "common/file.h"
#include "common/html.h"
#include "common/linereader.h"
#include "common/replace.h"
#include "common/shortstring.h"
#include "statuspage/paths.h"
#include "statuspage/probes.h"

namespace statuspage {

namespace {

// The message as one line on standard output, then the run ends with exit
// status 1; the page being written is left as it stands.
[[noreturn]] void FatalError(std::string_view message) {
    common::FailWithMessage(message, 1);
}

}  // namespace

std::optional<std::string> RenderLine(std::string_view line, PChain list) {
    std::size_t marker = line.find("###");
    if (marker == std::string_view::npos) return std::string(line);

    // The key's "(" is the last one before the first ")" after the marker.
    std::size_t open = std::string_view::npos;
    std::size_t i = marker;
    for (;; ++i) {
        if (line[i] == ')') break;
        if (i == line.size() - 1) return std::nullopt;
        if (line[i] == '(') open = i;
    }
    if (open == std::string_view::npos) return std::nullopt;

    std::string_view key = line.substr(open + 1, i - open - 1);
    const std::string value = GetValue(list, key);
    std::string joined(line.substr(0, marker));
    joined += value;
    joined += line.substr(i + 1);
    // Cut as the plain text, then the value's part of what is left escaped:
    // the cut never splits an entity, and a value without those four
    // characters comes out as it went in.
    const std::string_view cut = common::CutShort(joined);
    const std::size_t value_start = std::min(cut.size(), marker);
    const std::size_t value_end = std::min(cut.size(), marker + value.size());
    std::string rendered(cut.substr(0, value_start));
    // The tools' text (a traffic line, a sensor label) is data, never markup.
    common::AppendEscaped(rendered, cut.substr(value_start, value_end - value_start));
    rendered += cut.substr(value_end);
    return rendered;
}

namespace {

void RenderPage(const std::string& page_name, const std::string& collected_name) {
    PChain list = LoadCollected(collected_name);
    common::File source = common::File::OpenRead(paths::kTemplateDir + page_name);
    common::LineReader reader(source);
    // The page is swapped in whole, so the web server never serves half a
    // page and a failed run leaves the last good one.
    common::ReplacementFile page(paths::kWebDir + page_name,
                                 common::ReplacementFile::Bits::kOfReplaced);
    std::string out;
    while (!reader.AtEnd()) {
        std::optional<std::string> line = RenderLine(reader.ReadLine(), list);
        if (!line) FatalError("fatal error : collect mismatch!");
        out = *line;
        out += '\n';
        page.file().WriteAll(out);
    }
    page.Commit();
    source.Close();
    FreeChain(list);
}

}  // namespace

void RenderIndex() {
    RenderPage(paths::kPage, paths::kCollected);
}

}  // namespace statuspage
