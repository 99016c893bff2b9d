// The sample table: the stamps of the newest accepted lines of the log, and
// the way back to their counters. A chart reads the counters of at most 601
// samples (those nearest the 601 edges of its 600 columns), so the table
// keeps only what the halving search needs, the stamp, and reads the
// counters of a sample again when they are asked for.
//
// The log is read from its end (common/logs/backward.h) and only until the
// table is full, so a run costs the same however old the log is; the lines
// of a span are taken in place by the quick parser (logs::PlainLineParser).
// Every stamp from 1970 to 2106 fits 32 bits unsigned, which keeps the table
// at 8 MB; a log with a stamp outside them is read again into a table of
// whole Numbers.
// Performance-critical: run `bench/run.sh scale` and `bench/run.sh netchart`,
// and compare pictures on a long log, before changing it.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "common/fail.h"
#include "common/file.h"
#include "common/linereader.h"
#include "common/logs/backward.h"
#include "common/logs/trafficplain.h"
#include "common/memory.h"
#include "common/shortstring.h"
#include "netchart/traffic.h"

namespace netchart {

std::int32_t TrafficSampleCount = 0;

namespace {

using logs::BackwardReader;
using logs::kPlainWindow;
using logs::PlainLineParser;

// The table is filled from its end: the samples lie at positions First to
// kTrafficCapacity - 1, oldest first. For every kGroup-th position (and for
// First) a place in the log is kept from which the counters are read again,
// a group of kGroup samples at a time: the offset of an accepted line a little
// before it, and how many accepted lines to pass from there.
constexpr std::int64_t kGroup = 64;
constexpr std::int64_t kCheckpoints = kTrafficCapacity / kGroup + 1;

// The offset times kGroup plus the lines to pass, in one word: the table
// of them is walked by every run.
using Checkpoint = std::int64_t;
constexpr Checkpoint MakeCheckpoint(std::int64_t offset, std::int64_t pass) {
    return offset * kGroup + pass;
}

// All written by ReadTrafficSamples and read by TrafficStampAt and
// TrafficSampleAt (the cache by TrafficSampleAt alone).
using Compact = std::uint32_t;
Compact* CompactStamps = nullptr;  // kTrafficCapacity slots
logs::Number* WholeStamps = nullptr;  // in their place, for a stamp beyond Compact
bool Compacted = true;
std::int32_t First = kTrafficCapacity;
// By position / kGroup: for the group's first position, or First in its group.
Checkpoint Checkpoints[kCheckpoints];
common::File Log;
// A log that cannot be read again (a pipe) keeps its samples whole.
TrafficSample* Whole = nullptr;
bool KeepWhole = false;
// The lines of positions CachedFirst to CachedEnd (not included), as read
// again; a line's counters are converted when they are asked for, since the
// chart asks for few of the lines it passes (one in fifteen with quarter-hour
// columns).
constexpr std::int64_t kSpan = 4 * kGroup;
std::int64_t CachedFirst = 0;
std::int64_t CachedEnd = 0;
char CachedText[kSpan][common::kShortMax];
std::uint8_t CachedLength[kSpan];

void* Table(std::size_t bytes) {
    void* table = common::RunLongTable(bytes);
    if (table == nullptr) common::IoFail(ENOMEM, "read", Log.path());
    return table;
}

// A log read forward, line by line, into a ring of the last `capacity`
// positions, turned into file order at the end.
void ReadEveryLine(std::int32_t capacity) {
    if (Whole == nullptr)
        Whole = static_cast<TrafficSample*>(Table(sizeof(TrafficSample) * kTrafficCapacity));
    common::LineReader reader(Log, std::size_t{1} << 16);
    const std::int32_t base = kTrafficCapacity - capacity;
    std::int32_t slot = 0;
    std::int64_t accepted = 0;
    TrafficSample sample;
    while (!reader.AtEnd()) {
        // A last line without its end is refused (see ReadStampsBackward).
        const std::string_view line = reader.ReadLine();
        if (!reader.Ended() || !ParseTrafficLine(line, sample)) continue;
        Whole[base + slot] = sample;
        if (++slot == capacity) slot = 0;
        ++accepted;
    }
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(accepted, capacity));
    TrafficSample* const ring = Whole + base;
    if (accepted > capacity)
        std::rotate(ring, ring + slot, ring + capacity);
    else
        std::memmove(ring + (capacity - count), ring, sizeof(TrafficSample) * std::size_t(count));
    First = kTrafficCapacity - count;
}

// What a span read in blocks of `block` bytes can hold: an accepted line
// takes at least six bytes, a last line without its end five.
constexpr std::int32_t MostLines(std::size_t block) {
    return static_cast<std::int32_t>(BackwardReader::SpanMost(block) / 6 + 2);
}

// The log from its end, a span of whole lines at a time: each span's lines
// are taken forward into the free part of the table (below the samples kept
// so far), and the newest of them moved down onto those. Near the table's
// start the spans get smaller and go through a small table of their own.
// False, with the table unfinished, at a stamp that `Stamp` cannot hold.
template <class Stamp>
bool ReadStampsBackward(Stamp* const stamps, std::int64_t size, std::int32_t capacity,
                        std::size_t block) {
    BackwardReader reader(Log, size, block);
    constexpr std::size_t kSmallBlock = 24000;
    static Stamp small[MostLines(kSmallBlock)];
    bool fits = true;
    auto keep = [&fits](Stamp* at, logs::Number stamp) {
        *at = static_cast<Stamp>(stamp);
        fits = fits && std::in_range<Stamp>(stamp);
    };
    // The span offset of every kGroup-th line found in a span.
    std::vector<std::uint32_t> marks(static_cast<std::size_t>(MostLines(block) / kGroup + 2));
    PlainLineParser plain_parser;
    const std::int32_t floor = kTrafficCapacity - capacity;
    std::int32_t free = kTrafficCapacity;  // the positions below are not filled
    BackwardReader::Span span{};
    Checkpoint oldest = 0;  // for the oldest sample taken so far
    for (;;) {
        if (free == floor) break;
        const bool roomy = free >= MostLines(block);
        if (!roomy) reader.SetBlock(kSmallBlock);
        if (!reader.Previous(span)) break;
        Stamp* const into = roomy ? stamps + (free - MostLines(block)) : small;
        Stamp* stamp = into;
        std::uint32_t* mark = marks.data();
        const char* const begin = span.begin;
        auto found_one = [&](const char* at) {
            if (((stamp - into) & (kGroup - 1)) == 0)
                *mark++ = static_cast<std::uint32_t>(at - begin);
            ++stamp;
        };
        // Runs of plain lines of one form, up to the next mark: no test per
        // line for the mark; then a plain line of another form (the parser
        // takes its form as the next guess). It stops at a line the quick
        // parser leaves for the full check. Performance-critical: run
        // `bench/run.sh netchart` before changing it.
        auto plain_lines = [&](const char* at) {
            const char* const end = span.end;
            for (;;) {
                for (;;) {
                    const auto k = static_cast<std::size_t>((stamp - into) & (kGroup - 1));
                    const std::size_t run = plain_parser.ParseRun(at, end, stamp, kGroup - k);
                    if (run == 0) break;
                    if (k == 0) *mark++ = static_cast<std::uint32_t>(at - begin);
                    stamp += run;
                    at += run * plain_parser.Size();
                }
                if (at >= end) return at;
                logs::Number value;
                const std::size_t plain = plain_parser.Parse(at, value);
                if (plain == 0) return at;
                keep(stamp, value);
                found_one(at);
                at += plain;
            }
        };
        // Into a temporary: only an accepted line reaches the table. A last
        // line without its end is refused whatever it holds: it may be a
        // write cut short by a full disk, whose torn last field would still
        // pass (the plain parser takes only lines with their LF, so this is
        // the one place for the rule).
        auto checked_line = [&](const logs::SpanLine& line) {
            TrafficSample sample;
            if (line.ended && ParseTrafficLine(line.text, sample)) {
                keep(stamp, sample.Stamp);
                found_one(line.text.data());
            }
        };
        logs::SplitSpan(span, plain_lines, checked_line);
        if (!fits) return false;
        const auto found = static_cast<std::int32_t>(stamp - into);
        const std::int32_t take = std::min(found, free - floor);
        const std::int32_t skip = found - take;
        free -= take;
        std::memmove(stamps + free, into + skip, sizeof(Stamp) * std::size_t(take));
        // Where the sample at position p is found again: j is its number
        // among the lines the span gave.
        auto checkpoint = [&](std::int64_t p) {
            const std::int64_t j = skip + (p - free);
            return MakeCheckpoint(span.offset + marks[std::size_t(j / kGroup)], j % kGroup);
        };
        for (std::int64_t p = (free + kGroup - 1) / kGroup * kGroup; p < free + take; p += kGroup)
            Checkpoints[p / kGroup] = checkpoint(p);
        if (take > 0) oldest = checkpoint(free);
    }
    First = free;
    // The oldest sample's group starts with it.
    if (First % kGroup != 0) Checkpoints[First / kGroup] = oldest;
    return true;
}

// The counters of the samples from one group before that of position `p` on
// (the second lookup of a column lies a little before its first), read again
// from the log.
void ReadAgain(std::int64_t p) {
    std::int64_t group = std::max(p / kGroup - 1, std::int64_t{First} / kGroup);
    std::int64_t first = std::max(group * kGroup, std::int64_t{First});
    std::int64_t end = std::min<std::int64_t>(group * kGroup + kSpan, kTrafficCapacity);
    CachedEnd = -1;
    common::SeekTo(Log, Checkpoints[group] / kGroup);
    common::LineReader reader(Log, 16384);
    PlainLineParser plain_parser;
    auto keep = [&](std::int64_t n, std::string_view line) {
        if (n < first) return;
        std::memcpy(CachedText[n - first], line.data(), line.size());
        CachedLength[n - first] = static_cast<std::uint8_t>(line.size());
    };
    for (std::int64_t n = first - Checkpoints[group] % kGroup; n < end;) {
        logs::Number stamp;
        std::size_t plain = 0;
        if (reader.Ensure(kPlainWindow) &&
            (plain = plain_parser.Parse(reader.Cursor(), stamp)) > 0) {
            keep(n++, {reader.Cursor(), plain - 1});
            reader.Skip(plain);
            continue;
        }
        // The log is only ever appended to: lines it had must still be there.
        if (reader.AtEnd()) common::IoFail(EIO, "read", Log.path());
        std::string_view line = reader.ReadLine();
        TrafficSample sample;
        if (ParseTrafficLine(line, sample)) keep(n++, line);
    }
    CachedFirst = first;
    CachedEnd = end;
}

}  // namespace

void ReadTrafficSamples(common::File& log, std::int32_t capacity, std::size_t block) {
    Log = std::move(log);
    capacity = std::clamp(capacity, 1, kTrafficCapacity);
    CachedEnd = 0;
    const std::int64_t size = common::RegularSize(Log);
    KeepWhole = size < 0;
    Compacted = true;
    if (KeepWhole) {
        ReadEveryLine(capacity);
    } else {
        if (CompactStamps == nullptr)
            CompactStamps = static_cast<Compact*>(Table(sizeof(Compact) * kTrafficCapacity));
        if (!ReadStampsBackward(CompactStamps, size, capacity, block)) {
            if (WholeStamps == nullptr)
                WholeStamps =
                    static_cast<logs::Number*>(Table(sizeof(logs::Number) * kTrafficCapacity));
            Compacted = false;
            ReadStampsBackward(WholeStamps, size, capacity, block);
        }
    }
    TrafficSampleCount = kTrafficCapacity - First;
}

logs::Number TrafficStampAt(std::int32_t i) {
    const std::int32_t p = First + i;
    if (KeepWhole) return Whole[p].Stamp;
    return Compacted ? logs::Number{CompactStamps[p]} : WholeStamps[p];
}

TrafficSample TrafficSampleAt(std::int32_t i) {
    const std::int32_t p = First + i;
    if (KeepWhole) return Whole[p];
    if (p < CachedFirst || p >= CachedEnd) ReadAgain(p);
    const std::int64_t k = p - CachedFirst;
    TrafficSample sample{};
    ParseTrafficLine({CachedText[k], CachedLength[k]}, sample);
    return sample;
}

}  // namespace netchart
