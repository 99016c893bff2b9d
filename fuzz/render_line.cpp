// statuspage's template line renderer. The input up to its first NUL byte is
// the collected-values file, the rest the template, one line at a time. A
// line without "###" stays as it is; otherwise the first ")" after the
// marker closes the key, the last "(" between them opens it, and the marker
// up to that ")" becomes the key's value, the line then cut to 255
// characters, and what is left of the value HTML-escaped, character by
// character. A line with no such pair is malformed: no rendering.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/shortstring.h"
#include "fuzz/input.h"
#include "statuspage/collected.h"
#include "statuspage/render.h"

namespace {

std::optional<std::string> PlainRendering(std::string_view line, statuspage::PChain list) {
    std::size_t marker = line.find("###");
    if (marker == std::string_view::npos) return std::string(line);
    std::size_t close = line.find(')', marker);
    if (close == std::string_view::npos) return std::nullopt;
    std::size_t open = line.substr(0, close).rfind('(');
    if (open == std::string_view::npos || open < marker) return std::nullopt;
    std::string key(line.substr(open + 1, close - open - 1));
    const std::string value = statuspage::GetValue(list, key);
    const std::string cut = common::ShortString(std::string(line.substr(0, marker)) + value +
                                                std::string(line.substr(close + 1)));
    std::string page;
    for (std::size_t i = 0; i < cut.size(); ++i) {
        const bool of_value = i >= marker && i < marker + value.size();
        if (of_value && cut[i] == '&')
            page += "&amp;";
        else if (of_value && cut[i] == '<')
            page += "&lt;";
        else if (of_value && cut[i] == '>')
            page += "&gt;";
        else if (of_value && cut[i] == '"')
            page += "&quot;";
        else
            page += cut[i];
    }
    return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::Bytes(data, size);
    const std::size_t split = std::min(input.find('\0'), input.size());
    statuspage::PChain list = statuspage::LoadCollected(fuzz::InputFile(input.substr(0, split)));

    const std::string_view page = input.substr(std::min(split + 1, input.size()));
    std::size_t at = 0;
    while (at < page.size()) {
        std::string_view line = common::CutShort(fuzz::NextLine(page, at));
        fuzz::Require(statuspage::RenderLine(line, list) == PlainRendering(line, list));
    }
    statuspage::FreeChain(list);
    return 0;
}
