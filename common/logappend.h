#pragma once

#include <string>
#include <string_view>

namespace common {

// Appends one line (text without its line feed) to a log, creating the log
// with the bits of a new file (0664 less the umask) when FileExists says it
// is missing; a log that is no regular file ends the run (see OpenRegular).
// A log that others may write loses that first (a failure, as on a log of
// another user, ends the run). The line goes out in one
// write to a descriptor opened for appending, so runs that overlap never mix
// their lines; only a write cut short (a full disk) is followed by the rest,
// so the error reported is the one that stopped it. When the log's present
// content does not end with a line feed (a write cut short), a blank and a
// line feed go first: the new line stands on its own, and the torn one ends
// in a blank, which every reader of the logs refuses, so no torn sample is
// ever taken for a whole one.
void AppendLogLine(const std::string& path, std::string_view line);

}  // namespace common
