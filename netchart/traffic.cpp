#include "netchart/traffic.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "common/fail.h"
#include "common/linereader.h"
#include "common/shortstring.h"
#include "netchart/paths.h"
#include "netchart/plainline.h"

namespace netchart {

TrafficSample TrafficSamples[kTrafficCapacity];
std::int32_t TrafficSampleCount = 0;
std::int16_t ChartMode = -1;
std::int32_t TrafficColumnMinutes = 1;
std::int32_t TrafficColumnSeconds = 60;

namespace {

// '-'? digit+, leaving `p` on the first character after the digits.
bool ConvertNumber(const char*& p, const char* end, std::int32_t& out) {
    bool negative = p < end && *p == '-';
    if (negative) ++p;
    const char* digits = p;
    std::int64_t value = 0;
    for (; p < end && common::IsDigit(*p); ++p) {
        // Past 2^31 the value is refused anyway; stop before int64 could wrap.
        if (value <= 2147483648) value = value * 10 + (*p - '0');
    }
    if (p == digits) return false;
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

std::int32_t Distance(std::int32_t a, std::int32_t b) {
    std::int32_t d = Checked32(std::int64_t{a} - b, "lookup distance");
    return Checked32(d < 0 ? -std::int64_t{d} : d, "lookup distance");
}

}  // namespace

std::int32_t Checked32(std::int64_t value, std::string_view what) {
    if (value < INT32_MIN || value > INT32_MAX) common::IoFail(EOVERFLOW, what, paths::kLog);
    return static_cast<std::int32_t>(value);
}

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

void ReadTrafficSamples(common::File& log, std::int32_t capacity) {
    common::LineReader reader(log);
    PlainLineParser plain_parser;
    // A ring: once the table is full the oldest sample makes room, so a log
    // of any age still charts its latest hours.
    TrafficSample* slot = TrafficSamples;
    TrafficSample* const slots_end = TrafficSamples + capacity;
    bool wrapped = false;
    auto advance = [&] {
        if (++slot == slots_end) {
            slot = TrafficSamples;
            wrapped = true;
        }
    };
    for (;;) {
        if (reader.Ensure(kPlainWindow)) {
            // Plain lines follow one another straight from the buffer while
            // it holds a whole window for each.
            const char* const start = reader.Cursor();
            const char* const last = reader.Limit() - kPlainWindow;
            const char* at = start;
            std::size_t plain = 1;
            while (at <= last && (plain = plain_parser.Parse(at, *slot)) > 0) {
                at += plain;
                advance();
            }
            reader.Skip(static_cast<std::size_t>(at - start));
            if (plain > 0) continue;  // the window ran out, not the plain lines
        }
        if (reader.AtEnd()) break;
        // Into a temporary: in a full table *slot holds a kept sample, and a
        // refused line may leave partial values behind.
        TrafficSample sample;
        if (ParseTrafficLine(reader.ReadLine(), sample)) {
            *slot = sample;
            advance();
        }
    }
    auto next = static_cast<std::int32_t>(slot - TrafficSamples);
    TrafficSampleCount = wrapped ? capacity : next;
    if (wrapped) std::rotate(TrafficSamples, TrafficSamples + next, TrafficSamples + capacity);
}

TrafficSample TrafficSampleAt(std::int32_t i) {
    return TrafficSamples[i];
}

bool LoadTrafficLog() {
    if (!common::FileExists(paths::kLog)) {
        common::WriteStdout("The file does not exist: \"" + paths::kLog + "\".\n");
        return false;
    }
    common::File log = common::File::OpenRead(paths::kLog);
    ReadTrafficSamples(log);
    log.Close();
    return true;
}

void SettleChartMode(int argc, const char* const* argv) {
    if (argc - 1 != 1) {
        ChartMode = 1;
    } else if (std::string_view(argv[1]) == "1") {
        ChartMode = 1;
    } else if (std::string_view(argv[1]) == "2") {
        ChartMode = 2;
    }
    if (ChartMode == 1) TrafficColumnMinutes = 1;
    if (ChartMode == 2) TrafficColumnMinutes = 15;
}

std::int32_t FindTrafficSample(std::int32_t moment) {
    if (TrafficSampleCount == 0) return NoSampleNear;
    const std::int32_t s = TrafficColumnSeconds;
    const std::int32_t last = TrafficSampleCount - 1;
    const TrafficSample& first_sample = TrafficSamples[0];
    const TrafficSample& last_sample = TrafficSamples[last];
    if (Checked32(std::int64_t{first_sample.Stamp} - s, "lookup bound") > moment ||
        Checked32(std::int64_t{last_sample.Stamp} + s, "lookup bound") < moment)
        return NoSampleNear;
    if (moment < first_sample.Stamp) return first_sample.RxBytes == -1 ? LinkDownSample : 0;
    if (last_sample.Stamp < moment) return last_sample.RxBytes == -1 ? LinkDownSample : last;

    std::int32_t lo = 0;
    std::int32_t hi = last;
    while (hi - lo > 1) {
        std::int32_t mid = (lo + hi) / 2;
        if (TrafficSamples[mid].Stamp > moment)
            hi = mid;
        else
            lo = mid;
    }
    std::int32_t to_hi = Distance(moment, TrafficSamples[hi].Stamp);
    std::int32_t to_lo = Distance(moment, TrafficSamples[lo].Stamp);
    std::int32_t nearest = to_hi <= to_lo ? hi : lo;  // a tie goes to the later sample
    if ((nearest == hi ? to_hi : to_lo) > s) return NoSampleNear;
    return TrafficSamples[nearest].RxBytes == -1 ? LinkDownSample : nearest;
}

}  // namespace netchart
