// netchart's quick line parser against the line check it stands in for, on
// the same bytes. The lines follow one another through one parser, as in a
// log, so that its guess of the field lengths carries from line to line.
// Whatever the quick parser takes, the line check must accept with the same
// stamp (the quick parser only checks the counters; the log reader's target
// compares them); and a line of the plain shape (three numbers of one to ten
// digits, single spaces, LF) it must take whole. A run of one line, in the
// form guessed from the lines before, into a compact table and a whole one,
// must give what Parse gives, the compact one below 2^32 only.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/logs/trafficplain.h"
#include "common/shortstring.h"
#include "fuzz/input.h"
#include "netchart/traffic.h"

namespace {

bool PlainShape(std::string_view line) {
    std::size_t at = 0;
    for (int field = 0; field < 3; ++field) {
        std::size_t digits = 0;
        for (; at < line.size() && common::IsDigit(line[at]); ++at)
            ++digits;
        if (digits == 0 || digits > 10) return false;
        if (field < 2 && (at == line.size() || line[at++] != ' ')) return false;
    }
    return at == line.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader hands the parser a whole window of the file; past the input
    // the window is filled with bytes that end no line.
    std::string bytes(fuzz::Bytes(data, size));
    bytes.append(logs::kPlainWindow, '\0');
    const std::string_view input(bytes.data(), size);

    logs::PlainLineParser parser;
    std::size_t at = 0;
    while (at < size) {
        std::size_t next = at;
        const std::string_view line = fuzz::NextLine(input, next);
        const char* const end = bytes.data() + std::min(at + line.size() + 1, size);
        std::uint32_t compact = 0;
        const std::size_t compact_run = parser.ParseRun(bytes.data() + at, end, &compact, 1);
        logs::Number whole = 0;
        const std::size_t whole_run = parser.ParseRun(bytes.data() + at, end, &whole, 1);
        logs::Number quick = 0;
        const std::size_t taken = parser.Parse(bytes.data() + at, quick);
        const bool lf_ended = at + line.size() < size && input[at + line.size()] == '\n';
        if (compact_run > 0) fuzz::Require(whole_run == 1 && logs::Number{compact} == whole);
        if (whole_run > 0) fuzz::Require(taken == parser.Size() && whole == quick);
        if (taken > 0) {
            fuzz::Require(taken == line.size() + 1 && lf_ended);
            netchart::TrafficSample checked{};
            fuzz::Require(netchart::ParseTrafficLine(line, checked));
            fuzz::Require(quick == checked.Stamp);
        } else {
            fuzz::Require(!(lf_ended && PlainShape(line)));
        }
        at = next;
    }
    return 0;
}
