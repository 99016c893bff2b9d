#pragma once

#include <string>
#include <string_view>

namespace common {

// The text as HTML data, never markup: & < > and " as entities, the rest as
// it is, so it may stand between tags and inside a quoted attribute.
void AppendEscaped(std::string& out, std::string_view text);
std::string Escaped(std::string_view text);

}  // namespace common
