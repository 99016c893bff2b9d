#include "tempchart/samples.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/digits.h"
#include "common/fail.h"
#include "common/file.h"
#include "common/shortstring.h"
#include "tempchart/paths.h"

namespace tempchart {

arr TemperatureSamples;
std::int32_t TemperatureSampleCount = 0;
std::int32_t TempColumnMinutes = 1;
std::int32_t TempColumnSeconds = 60;

using common::IsDigit;

namespace {

bool OnlyBlanksAndDigits(const char* p, const char* end) {
    for (; p < end; ++p) {
        if (*p != ' ' && !IsDigit(*p)) return false;
    }
    return true;
}

// The shape tempsampler writes until the year 2286: a ten-digit stamp and
// three readings of one or two digits, single blanks between. Leaves `p`
// after the last digit; only lines that the full check accepts with the same
// values pass here.
inline bool UsualFields(const char*& p, const char* end, Report& r) {
    if (end - p < 16 || p[10] != ' ' || !IsDigit(p[8]) || !IsDigit(p[9])) return false;
    std::uint64_t high;
    if (!common::words::EightDigits(p, high)) return false;
    std::uint64_t s = high * 100 + static_cast<std::uint64_t>((p[8] - '0') * 10 + (p[9] - '0'));
    if (s > INT32_MAX) return false;
    r.Stamp = static_cast<std::int32_t>(s);
    p += 11;
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && (p == end || *p++ != ' ')) return false;
        if (p == end || !IsDigit(*p)) return false;
        std::int32_t v = *p++ - '0';
        if (p < end && IsDigit(*p)) v = v * 10 + (*p++ - '0');
        r.Temps[static_cast<std::size_t>(i)] = v;
    }
    return p == end || *p == '\n' || *p == '\r';
}

}  // namespace

// One pass over the line does the character check and the four conversions
// together. A line with a
// character other than a blank or a digit stores nothing; one that fails a
// conversion stores the fields converted before it, as checking the
// characters first and converting field by field would.
bool CheckTemperatureLine(std::string_view line, std::int32_t& stamp, std::int32_t& t1,
                          std::int32_t& t2, std::int32_t& t3) {
    std::int32_t* const out[4] = {&stamp, &t1, &t2, &t3};
    std::int32_t value[4];
    const char* p = line.data();
    const char* const end = p + line.size();
    auto conversion_failed = [&](int converted) {
        if (OnlyBlanksAndDigits(p, end)) {
            for (int i = 0; i < converted; ++i)
                *out[i] = value[i];
        }
        return false;
    };

    for (int field = 0; field < 4; ++field) {
        // The fourth field is the rest of the line, blanks before it allowed.
        if (field == 3) {
            while (p < end && *p == ' ')
                ++p;
        }
        const char* start = p;
        std::int64_t v = 0;
        for (; p < end && IsDigit(*p); ++p) {
            v = v * 10 + (*p - '0');
            if (v > INT32_MAX) return conversion_failed(field);
        }
        if (p < end && *p != ' ') return false;
        if (p == start) return conversion_failed(field);
        if (field < 3) {
            if (p == end) return conversion_failed(field);  // no blank ends the field
            ++p;
        } else if (p != end) {
            return conversion_failed(field);  // a blank after the last number
        }
        value[field] = static_cast<std::int32_t>(v);
    }
    for (int i = 0; i < 4; ++i)
        *out[i] = value[i];
    return true;
}

bool ParseTemperatureLine(common::LineReader& log, std::int32_t& stamp, std::int32_t& t1,
                          std::int32_t& t2, std::int32_t& t3) {
    // The usual line is taken where it lies, its end found on the way.
    log.Ensure(common::kShortMax + 1);
    const char* p = log.Cursor();
    Report r;
    if (UsualFields(p, log.Limit(), r) && p < log.Limit()) {
        log.Skip(static_cast<std::size_t>(p + 1 - log.Cursor()));
        stamp = r.Stamp;
        t1 = r.Temps[0];
        t2 = r.Temps[1];
        t3 = r.Temps[2];
        return true;
    }
    return CheckTemperatureLine(log.ReadLine(), stamp, t1, t2, t3);
}

void ReadTemperatureSamples(common::File& file, std::int32_t capacity) {
    common::LineReader log(file);
    // Past the capacity the table is a ring over the newest samples: the
    // chart shows the latest day, which a table of the oldest would miss.
    // Lines are checked apart from the table so that a bad line never
    // spoils the sample it would land on.
    const auto slots = static_cast<std::size_t>(capacity);
    bool wrapped = false;
    std::size_t next = 0;
    std::int32_t stamp, t1, t2, t3;
    while (!log.AtEnd()) {
        if (ParseTemperatureLine(log, stamp, t1, t2, t3)) {
            TemperatureSamples[next] = Report{stamp, {t1, t2, t3}};
            if (++next == slots) {
                next = 0;
                wrapped = true;
            }
        }
    }
    if (wrapped) {
        std::rotate(TemperatureSamples.begin(), TemperatureSamples.begin() + next,
                    TemperatureSamples.begin() + capacity);
        next = slots;
    }
    TemperatureSampleCount = static_cast<std::int32_t>(next);
}

bool LoadTemperatureLog() {
    if (!common::FileExists(paths::kLog)) {
        common::WriteStdout("The file does not exist: \"" + paths::kLog + "\".\n");
        return false;
    }
    common::File file = common::File::OpenRead(paths::kLog);
    ReadTemperatureSamples(file);
    file.Close();
    return true;
}

std::int32_t FindTemperatureSample(std::int64_t t) {
    // An empty table has no first or last sample: nothing is near.
    if (TemperatureSampleCount == 0) return NoSampleNear;
    const std::int64_t w = TempColumnSeconds;
    const auto stamp = [](std::int32_t i) -> std::int64_t {
        return TemperatureSamples[static_cast<std::size_t>(i)].Stamp;
    };
    if (t < stamp(0) - w) return NoSampleNear;
    if (t > stamp(TemperatureSampleCount - 1) + w) return PastLastSample;

    std::int32_t lo = 0;
    std::int32_t hi = TemperatureSampleCount - 1;
    while (hi - lo > 1) {
        std::int32_t mid = lo + (hi - lo) / 2;
        if (stamp(mid) > t)
            hi = mid;
        else
            lo = mid;
    }
    std::int32_t chosen = std::abs(t - stamp(lo)) < std::abs(t - stamp(hi)) ? lo : hi;
    if (std::abs(t - stamp(chosen)) > w) return NoSampleNear;
    return chosen;
}

std::int32_t DayStart(std::int32_t now) {
    return now - now % 86400;
}

std::int32_t TemperatureLevel(std::int32_t temp) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{temp} - 20, 0, 65) * 3);
}

void ComputeColumnLevels(int k, std::int32_t now, ColumnTable& levels, ColumnTable& lookups) {
    const std::int64_t day_start = DayStart(now);
    for (std::int32_t c = 0; c < kChartColumns; ++c) {
        std::size_t at = static_cast<std::size_t>(c);
        std::int32_t i = FindTemperatureSample(day_start + std::int64_t{c} * TempColumnSeconds);
        lookups[at] = i;
        levels[at] = i < 0 ? -1
                           : TemperatureLevel(TemperatureSamples[static_cast<std::size_t>(i)]
                                                  .Temps[static_cast<std::size_t>(k - 1)]);
    }
}

}  // namespace tempchart
