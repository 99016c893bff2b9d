#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "statuspage/collected.h"

namespace statuspage {

// The page line for one template line: its first marker replaced by the
// value of its key. No value when the marker is malformed.
std::optional<std::string> RenderLine(std::string_view line, PChain list);

void RenderPage(const std::string& page_name, const std::string& collected_name);
void RenderIndex();

}  // namespace statuspage
