#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "statuspage/collected.h"

namespace statuspage {

// The page line for one template line: its first marker replaced by the
// value of its key, the line cut to 255 characters, and then the part of it
// that came from the value HTML-escaped (& < > " as entities), so the line
// may grow past 255. No value when the marker is malformed.
std::optional<std::string> RenderLine(std::string_view line, PChain list);

void RenderIndex();

}  // namespace statuspage
