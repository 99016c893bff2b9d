#pragma once

#include <cstdint>
#include <string_view>

// One line of tempst.log as its readers accept it: tempchart, and mxexport,
// which links this alone.
namespace tempchart {

// Checks one log line: exactly four unsigned decimal numbers of at most
// 2147483647, one blank after each of the first two, one or more after the
// third. The plain reference of the loader; the outputs are set only when
// the line is accepted.
bool CheckTemperatureLine(std::string_view line, std::int32_t& stamp, std::int32_t& t1,
                          std::int32_t& t2, std::int32_t& t3);

// The same rules, except that each of the three readings may also be -1,
// what tempsampler logs for a reading it could not take. The chart drops
// such a line whole; the exporter keeps the other readings of it.
bool CheckLoggedTemperatureLine(std::string_view line, std::int32_t& stamp, std::int32_t& t1,
                                std::int32_t& t2, std::int32_t& t3);

}  // namespace tempchart
