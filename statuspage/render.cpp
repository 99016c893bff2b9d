#include "statuspage/render.h"

#include "common/file.h"
#include "common/linereader.h"
#include "common/replace.h"
#include "common/shortstring.h"
#include "statuspage/paths.h"
#include "statuspage/probes.h"

namespace statuspage {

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
    std::string rendered(line.substr(0, marker));
    rendered += GetValue(list, key);
    rendered += line.substr(i + 1);
    return common::ShortString(rendered);
}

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

void RenderIndex() {
    RenderPage("index.htm", paths::kCollected);
}

}  // namespace statuspage
