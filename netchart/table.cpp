// The sample table: the stamps of the newest accepted lines of the log, and
// the way back to their counters. A chart looks up at most 1,202 samples, so
// the table keeps only what the halving search needs, the stamp, and reads
// the counters of a sample again when they are asked for.
//
// Performance-critical (bench/run.sh scale, and bench/run.sh netchart;
// figures in README.md, "Benchmarks"). The log is read from its end
// (common/backward.h) and only until the table is full, so a run costs the
// same however old the log is; the lines of a span are taken in place by
// the quick parser (PlainLineParser). The 8 MB of stamps on huge pages cost
// about 2 ms to clear, reading the counters again about 0.3 ms with
// quarter-hour columns. Run the benchmark, and compare pictures on a long
// log, before changing any of it.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/backward.h"
#include "common/fail.h"
#include "common/linereader.h"
#include "common/memory.h"
#include "common/position.h"
#include "common/shortstring.h"
#include "netchart/plainline.h"
#include "netchart/traffic.h"

namespace netchart {

std::int32_t TrafficSampleCount = 0;

namespace {

// The table is filled from its end: the samples lie at positions First to
// kTrafficCapacity - 1, oldest first. The log offset of the sample at every
// kBlock-th position (and of the oldest) is kept; the counters are read
// again from there, a block of samples at a time.
constexpr std::int64_t kBlock = 64;
constexpr std::int64_t kCheckpoints = kTrafficCapacity / kBlock + 1;

// All written by ReadTrafficSamples and read by TrafficStampAt and
// TrafficSampleAt (the cache by TrafficSampleAt alone).
std::int32_t* Stamps = nullptr;  // kTrafficCapacity slots
std::int32_t First = kTrafficCapacity;
// By position / kBlock: the offset of the line at the block's first position,
// or at First in First's block.
std::int64_t Checkpoints[kCheckpoints];
common::File Log;
// A last line without its end, accepted as it was read: the log may since
// have grown it into another line, so it is not read again.
std::int32_t WalkedPosition = -1;
TrafficSample Walked{};
// A log that cannot be read again (a pipe) keeps its samples whole.
TrafficSample* Whole = nullptr;
bool KeepWhole = false;
// The lines of positions CachedFirst to CachedEnd (not included), as read
// again; a line's counters are converted when they are asked for, since the
// chart asks for few of the lines it passes (one in fifteen with quarter-hour
// columns).
constexpr std::int64_t kSpan = 4 * kBlock;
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
        if (!ParseTrafficLine(reader.ReadLine(), sample)) continue;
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
    for (std::int32_t p = First; p < kTrafficCapacity; ++p)
        Stamps[p] = Whole[p].Stamp;
}

// The log from its end, a span of whole lines at a time: each span's lines
// are taken forward, the newest of them go below the samples already kept.
void ReadStampsBackward(std::int64_t size, std::int32_t capacity, std::size_t block) {
    common::BackwardReader reader(Log, size, block);
    // What one span can hold: an accepted line takes at least six bytes.
    const std::size_t most = (block + 2 * common::BackwardReader::kLookAhead + 1024) / 6 + 2;
    static std::vector<std::int32_t> stamps;
    static std::vector<std::uint32_t> starts;  // of each line in its span
    stamps.resize(most);
    starts.resize(most);
    PlainLineParser plain_parser;
    const std::int32_t floor = kTrafficCapacity - capacity;
    std::int32_t free = kTrafficCapacity;  // the positions below are not filled
    std::int64_t oldest_offset = 0;
    bool newest = true;
    common::BackwardReader::Span span;
    while (free > floor && reader.Previous(span)) {
        std::int32_t* stamp = stamps.data();
        std::uint32_t* start = starts.data();
        const char* const begin = span.begin;
        const char* const end = span.end;
        const char* at = begin;
        while (at < end) {
            // Plain lines follow one another straight from the span.
            std::size_t plain;
            while (at < end && (plain = plain_parser.Parse(at, *stamp)) > 0) {
                ++stamp;
                *start++ = static_cast<std::uint32_t>(at - begin);
                at += plain;
            }
            if (at >= end) break;
            const common::SpanLine line = common::LineAt(at, end);
            // Into a temporary: only an accepted line reaches the table.
            TrafficSample sample;
            if (ParseTrafficLine(line.text, sample)) {
                *stamp++ = sample.Stamp;
                *start++ = static_cast<std::uint32_t>(at - begin);
                if (!line.ended && newest) {
                    WalkedPosition = kTrafficCapacity - 1;
                    Walked = sample;
                }
            }
            at = line.next;
        }
        newest = false;
        const auto found = static_cast<std::int32_t>(stamp - stamps.data());
        const std::int32_t take = std::min(found, free - floor);
        const std::int32_t skip = found - take;
        free -= take;
        std::memcpy(Stamps + free, stamps.data() + skip, sizeof(std::int32_t) * std::size_t(take));
        for (std::int64_t p = (free + kBlock - 1) / kBlock * kBlock; p < free + take; p += kBlock)
            Checkpoints[p / kBlock] = span.offset + starts[std::size_t(skip + (p - free))];
        if (take > 0) oldest_offset = span.offset + starts[std::size_t(skip)];
    }
    First = free;
    if (First < kTrafficCapacity) Checkpoints[First / kBlock] = oldest_offset;
}

// The counters of the samples from one block before that of position `p` on
// (the second lookup of a column lies a little before its first), read again
// from the log.
void ReadAgain(std::int64_t p) {
    std::int64_t block = std::max(p / kBlock - 1, std::int64_t{First} / kBlock);
    std::int64_t first = std::max(block * kBlock, std::int64_t{First});
    std::int64_t end = std::min<std::int64_t>(block * kBlock + kSpan, kTrafficCapacity);
    if (WalkedPosition >= 0) end = std::min<std::int64_t>(end, WalkedPosition);
    CachedEnd = -1;
    common::SeekTo(Log, Checkpoints[block]);
    common::LineReader reader(Log, 16384);
    PlainLineParser plain_parser;
    auto keep = [&](std::int64_t n, std::string_view line) {
        std::memcpy(CachedText[n - first], line.data(), line.size());
        CachedLength[n - first] = static_cast<std::uint8_t>(line.size());
    };
    for (std::int64_t n = first; n < end;) {
        std::int32_t stamp;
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
    if (Stamps == nullptr)
        Stamps = static_cast<std::int32_t*>(Table(sizeof(std::int32_t) * kTrafficCapacity));
    capacity = std::clamp(capacity, 1, kTrafficCapacity);
    WalkedPosition = -1;
    CachedEnd = 0;
    const std::int64_t size = common::RegularSize(Log);
    KeepWhole = size < 0;
    if (KeepWhole)
        ReadEveryLine(capacity);
    else
        ReadStampsBackward(size, capacity, block);
    TrafficSampleCount = kTrafficCapacity - First;
}

std::int32_t TrafficStampAt(std::int32_t i) {
    return Stamps[First + i];
}

TrafficSample TrafficSampleAt(std::int32_t i) {
    const std::int32_t p = First + i;
    if (KeepWhole) return Whole[p];
    if (p == WalkedPosition) return Walked;
    if (p < CachedFirst || p >= CachedEnd) ReadAgain(p);
    const std::int64_t k = p - CachedFirst;
    TrafficSample sample{};
    ParseTrafficLine({CachedText[k], CachedLength[k]}, sample);
    return sample;
}

}  // namespace netchart
