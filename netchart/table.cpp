// The sample table: the stamps of the newest accepted lines of the log in a
// ring, and the way back to their counters. A chart looks up at most 1,202
// samples, so the table keeps only what the halving search needs, the stamp,
// and reads the counters of a sample again when they are asked for.
//
// Performance-critical (bench/run.sh netchart; figures in README.md,
// "Benchmarks"). On 2,000,000 lines a run takes about 25 ms against 16 ms
// for `wc -l` on the same log: a table of whole samples (24 MB, 4 KiB pages)
// cost about 15 ms of page faults alone, the 8 MB of stamps on huge pages
// about 2 ms to clear; the loop over plain lines (ReadStamps) is about a
// third of the run, and reading the counters again about 0.3 ms with
// quarter-hour columns (0.7 ms when every line passed was converted). Run
// the benchmark, and compare pictures on a long log, before changing any of
// it.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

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

// The log offset of every kBlock-th accepted line is kept; the counters are
// read again from there, a block of samples at a time.
constexpr std::int64_t kBlock = 64;
constexpr std::int64_t kCheckpoints = kTrafficCapacity / kBlock + 2;
constexpr std::size_t kReadBlock = std::size_t{1} << 18;

// All written by ReadTrafficSamples and read by TrafficStampAt and
// TrafficSampleAt (the cache by TrafficSampleAt alone).
std::int32_t* Stamps = nullptr;  // a ring of kTrafficCapacity slots
std::int32_t Capacity = 1;       // the slots in use
std::int32_t FirstSlot = 0;      // of the oldest kept sample
std::int64_t Accepted = 0;       // lines accepted in the whole log
// By block number modulo kCheckpoints: enough for the blocks any table holds.
std::int64_t Checkpoints[kCheckpoints];
common::File Log;
// A log that cannot be read again (a pipe) keeps its samples whole.
TrafficSample* Whole = nullptr;
bool KeepWhole = false;
// The lines of samples CachedFirst to CachedEnd (not included), as read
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

// The log offset of the reader's next byte.
std::int64_t CursorOffset(common::LineReader& reader) {
    return common::ReadPosition(Log) - (reader.Limit() - reader.Cursor());
}

// The next line, by the full check. A last line without its end is refused
// whatever it holds: it may be a write cut short by a full disk, whose torn
// last field would still pass (the plain parser takes only lines with their
// LF, so this is the one place for the rule).
bool AcceptedLine(common::LineReader& reader, TrafficSample& sample) {
    std::string_view line = reader.ReadLine();
    return reader.Ended() && ParseTrafficLine(line, sample);
}

void ReadEveryLine(common::LineReader& reader) {
    if (Whole == nullptr)
        Whole = static_cast<TrafficSample*>(Table(sizeof(TrafficSample) * kTrafficCapacity));
    std::int32_t slot = 0;
    TrafficSample sample;
    while (!reader.AtEnd()) {
        if (!AcceptedLine(reader, sample)) continue;
        Whole[slot] = sample;
        Stamps[slot] = sample.Stamp;
        if (++slot == Capacity) slot = 0;
        ++Accepted;
    }
}

void ReadStamps(common::LineReader& reader) {
    PlainLineParser plain_parser;
    std::int32_t* const stamps = Stamps;
    const std::int32_t capacity = Capacity;
    std::int32_t slot = 0;
    std::int64_t accepted = 0;
    auto keep = [&](std::int32_t stamp) {
        stamps[slot] = stamp;
        if (++slot == capacity) slot = 0;
        ++accepted;
    };
    auto checkpoint = [&](std::int64_t offset) {
        Checkpoints[(accepted / kBlock) % kCheckpoints] = offset;
    };
    for (;;) {
        if (reader.Ensure(kPlainWindow)) {
            // Plain lines follow one another straight from the buffer while
            // it holds a whole window for each.
            const char* const start = reader.Cursor();
            const char* const last = reader.Limit() - kPlainWindow;
            std::int64_t start_offset = -1;  // asked for once it is needed
            const char* at = start;
            std::size_t plain = 1;
            while (plain > 0 && at <= last) {
                // A run up to the next checkpoint or the end of the ring,
                // whichever comes first, so that the loop over its lines
                // needs neither test.
                const std::int64_t in_block = accepted & (kBlock - 1);
                const char* const run_start = at;
                std::int32_t* const from = stamps + slot;
                std::int32_t* const to =
                    from + std::min<std::int64_t>(kBlock - in_block, capacity - slot);
                std::int32_t* out = from;
                while (out < to && at <= last && (plain = plain_parser.Parse(at, *out)) > 0) {
                    ++out;
                    at += plain;
                }
                if (out == from) break;
                if (in_block == 0) {
                    if (start_offset < 0) start_offset = CursorOffset(reader);
                    checkpoint(start_offset + (run_start - start));
                }
                accepted += out - from;
                slot += static_cast<std::int32_t>(out - from);
                if (slot == capacity) slot = 0;
            }
            reader.Skip(static_cast<std::size_t>(at - start));
            if (plain > 0) continue;  // the window ran out, not the plain lines
        }
        if (reader.AtEnd()) break;
        const std::int64_t offset = (accepted & (kBlock - 1)) == 0 ? CursorOffset(reader) : -1;
        // Into a temporary: only an accepted line reaches the table.
        TrafficSample sample;
        if (!AcceptedLine(reader, sample)) continue;
        if (offset >= 0) checkpoint(offset);
        keep(sample.Stamp);
    }
    Accepted = accepted;
}

// The counters of the samples from one block before that of sample `number`
// on (the second lookup of a column lies a little before its first), read
// again from the log.
void ReadAgain(std::int64_t number) {
    std::int64_t oldest = Accepted - TrafficSampleCount;
    std::int64_t block = std::max(number / kBlock - 1, oldest / kBlock);
    std::int64_t first = block * kBlock;
    std::int64_t end = std::min(first + kSpan, Accepted);
    CachedEnd = -1;
    common::SeekTo(Log, Checkpoints[block % kCheckpoints]);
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

std::int32_t Slot(std::int32_t i) {
    std::int32_t slot = FirstSlot + i;
    return slot >= Capacity ? slot - Capacity : slot;
}

}  // namespace

void ReadTrafficSamples(common::File& log, std::int32_t capacity) {
    Log = std::move(log);
    if (Stamps == nullptr)
        Stamps = static_cast<std::int32_t*>(Table(sizeof(std::int32_t) * kTrafficCapacity));
    Capacity = std::clamp(capacity, 1, kTrafficCapacity);
    Accepted = 0;
    CachedEnd = 0;
    common::LineReader reader(Log, kReadBlock);
    KeepWhole = common::ReadPosition(Log) < 0;
    if (KeepWhole)
        ReadEveryLine(reader);
    else
        ReadStamps(reader);
    TrafficSampleCount = static_cast<std::int32_t>(std::min<std::int64_t>(Accepted, Capacity));
    FirstSlot = Accepted > Capacity ? static_cast<std::int32_t>(Accepted % Capacity) : 0;
}

std::int32_t TrafficStampAt(std::int32_t i) {
    return Stamps[Slot(i)];
}

TrafficSample TrafficSampleAt(std::int32_t i) {
    if (KeepWhole) return Whole[Slot(i)];
    std::int64_t number = Accepted - TrafficSampleCount + i;
    if (number < CachedFirst || number >= CachedEnd) ReadAgain(number);
    const std::int64_t k = number - CachedFirst;
    TrafficSample sample{};
    ParseTrafficLine({CachedText[k], CachedLength[k]}, sample);
    return sample;
}

}  // namespace netchart
