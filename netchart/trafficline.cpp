#include "netchart/trafficline.h"

#include <cstdint>

#include "common/digits.h"

namespace netchart {
namespace {

// '-'? digit+, leaving `p` on the first character after the digits.
bool ConvertNumber(const char*& p, const char* end, std::int32_t& out) {
    bool negative = p < end && *p == '-';
    if (negative) ++p;
    common::DigitRun run = common::ReadDigits({p, static_cast<std::size_t>(end - p)},
                                              negative ? 2147483648 : INT32_MAX);
    p += run.length;
    if (run.length == 0 || run.over) return false;
    auto value = static_cast<std::int64_t>(run.value);
    out = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

}  // namespace

bool ParseTrafficLine(std::string_view line, TrafficSample& sample) {
    // Every character of an accepted line is a digit, a minus or a space, so
    // the field conversions alone decide.
    const char* p = line.data();
    const char* end = p + line.size();
    if (!ConvertNumber(p, end, sample.Stamp) || p == end || *p != ' ') return false;
    ++p;
    if (!ConvertNumber(p, end, sample.RxBytes) || p == end || *p != ' ') return false;
    ++p;
    while (p < end && *p == ' ')
        ++p;
    return ConvertNumber(p, end, sample.TxBytes) && p == end;
}

}  // namespace netchart
