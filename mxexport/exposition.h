#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "mxexport/readings.h"

// The two forms of the exporter's output: the newest readings for the node
// exporter's textfile collector (the Prometheus text format, which that
// collector reads without timestamps), and the whole history in OpenMetrics
// for a backfill.
namespace mxexport {

// Receives the output in pieces as it grows; the text it is handed may be
// emptied by it.
using Flush = std::function<void(std::string&)>;

std::string TextfileExposition(const Newest& newest);
void WriteTextfile(const Newest& newest, const Flush& flush);

// Every family's samples together, each series in rising stamp order, then
// "# EOF". Samples stamped before `since` are left out. The text goes to
// `flush` in pieces of about `piece` bytes.
void WriteOpenMetrics(const History& history, std::optional<std::int64_t> since, const Flush& flush,
                      std::size_t piece = 1 << 20);

}  // namespace mxexport
