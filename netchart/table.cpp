// The sample table: the stamps of the newest accepted lines of the log, and
// the way back to their counters. A chart looks up at most 1,202 samples, so
// the table keeps only what the halving search needs, the stamp, and reads
// the counters of a sample again when they are asked for.
//
// The log is read from its end (common/backward.h) and only until the table
// is full, so a run costs the same however old the log is; the lines of a
// span are taken in place by the quick parser (PlainLineParser).
// Performance-critical: run `bench/run.sh scale` and `bench/run.sh netchart`,
// and compare pictures on a long log, before changing it.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "common/backward.h"
#include "common/fail.h"
#include "common/file.h"
#include "common/linereader.h"
#include "common/memory.h"
#include "common/shortstring.h"
#include "netchart/plainline.h"
#include "netchart/traffic.h"

namespace netchart {

std::int32_t TrafficSampleCount = 0;

namespace {

// The table is filled from its end: the samples lie at positions First to
// kTrafficCapacity - 1, oldest first. For every kBlock-th position (and for
// First) a place in the log is kept from which the counters are read again,
// a block of samples at a time: the offset of an accepted line a little
// before it, and how many accepted lines to pass from there.
constexpr std::int64_t kBlock = 64;
constexpr std::int64_t kCheckpoints = kTrafficCapacity / kBlock + 1;

// The offset times kBlock plus the lines to pass, in one word: the table
// of them is walked by every run.
using Checkpoint = std::int64_t;
constexpr Checkpoint MakeCheckpoint(std::int64_t offset, std::int64_t pass) {
    return offset * kBlock + pass;
}

// What a span read in blocks of `block` bytes can hold: an accepted line
// takes at least six bytes, a last line without its end five.
constexpr std::int32_t MostLines(std::size_t block) {
    return static_cast<std::int32_t>(common::BackwardReader::SpanMost(block) / 6 + 2);
}

// Near the table's start the spans get smaller (see ReadStampsBackward).
constexpr std::size_t kSmallBlock = 24000;
constexpr std::int64_t kSpan = 4 * kBlock;

// The table's memory, one piece on huge pages (common::RunLongTable): the
// stamps fill all but the end of the last one, where the rest fits, so that
// the run takes no other fault for them. Performance-critical: run
// `bench/run.sh netchart` before changing it.
struct TableMemory {
    std::int32_t stamps[kTrafficCapacity];
    // By position / kBlock: for the block's first position, or First in
    // its block.
    Checkpoint checkpoints[kCheckpoints];
    // The lines of positions CachedFirst to CachedEnd (not included), as
    // read again; a line's counters are converted when they are asked for,
    // since the chart asks for few of the lines it passes (one in fifteen
    // with quarter-hour columns).
    char cached_text[kSpan][common::kShortMax];
    std::uint8_t cached_length[kSpan];
    // The stamps of a small span.
    std::int32_t small[MostLines(kSmallBlock)];
};
static_assert(sizeof(TableMemory) <=
              (sizeof(std::int32_t) * kTrafficCapacity + common::kHugePage - 1) /
                  common::kHugePage * common::kHugePage);

// All written by ReadTrafficSamples and read by TrafficStampAt and
// TrafficSampleAt (the cache by TrafficSampleAt alone).
TableMemory* Memory = nullptr;
std::int32_t* Stamps = nullptr;  // kTrafficCapacity slots
Checkpoint* Checkpoints = nullptr;
std::int32_t First = kTrafficCapacity;
common::File Log;
// A log that cannot be read again (a pipe) keeps its samples whole.
TrafficSample* Whole = nullptr;
bool KeepWhole = false;
std::int64_t CachedFirst = 0;
std::int64_t CachedEnd = 0;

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
    for (std::int32_t p = First; p < kTrafficCapacity; ++p)
        Stamps[p] = Whole[p].Stamp;
}

// The lines of [begin, end) (whole lines, the look ahead readable past
// them) checked, the stamps of the accepted ones written from `into` on;
// the count comes back. `number` is that of the first line among those of
// its reading: the offset from `begin` of every kBlock-th line by number,
// plus `offset`, goes to `mark`, which is moved on past them.
std::int32_t TakeLines(PlainLineParser& plain_parser, const char* begin, const char* end,
                       std::int32_t* into, std::int64_t number, std::uint32_t offset,
                       std::uint32_t*& mark) {
    const auto phase = static_cast<std::ptrdiff_t>(number & (kBlock - 1));
    std::int32_t* stamp = into;
    const char* at = begin;
    auto found_one = [&] {
        if (((stamp - into + phase) & (kBlock - 1)) == 0)
            *mark++ = offset + static_cast<std::uint32_t>(at - begin);
        ++stamp;
    };
    while (at < end) {
        // Runs of plain lines of one form, up to the next mark: no test per
        // line for the mark. Performance-critical: run `bench/run.sh
        // netchart` before changing it.
        for (;;) {
            const auto k = static_cast<std::size_t>((stamp - into + phase) & (kBlock - 1));
            const std::size_t run = plain_parser.ParseRun(at, end, stamp, kBlock - k);
            if (run == 0) break;
            if (k == 0) *mark++ = offset + static_cast<std::uint32_t>(at - begin);
            stamp += run;
            at += run * plain_parser.Size();
        }
        if (at >= end) break;
        // A plain line of another form (the parser takes its form as the
        // next guess), or one the run left for the full check.
        if (const std::size_t plain = plain_parser.Parse(at, *stamp); plain > 0) {
            found_one();
            at += plain;
            continue;
        }
        const common::SpanLine line = common::LineAt(at, end);
        // Into a temporary: only an accepted line reaches the table. A last
        // line without its end is refused whatever it holds: it may be a
        // write cut short by a full disk, whose torn last field would still
        // pass (the plain parser takes only lines with their LF, so this is
        // the one place for the rule).
        TrafficSample sample;
        if (line.ended && ParseTrafficLine(line.text, sample)) {
            *stamp = sample.Stamp;
            found_one();
        }
        at = line.next;
    }
    return static_cast<std::int32_t>(stamp - into);
}

// An older part of a long log, [from, to), read forward on a helper thread
// while the run reads the newer part backward: its stamps go to the table
// from `base` (the table's floor) up, the newer ones from its end down, and
// once both are done the older ones are moved up to meet the newer. Each
// side takes room a block at a time (OlderTop, MainLow: what each may write
// at most); the older part stops where the next block might reach the newer
// stamps, and the run goes on backward from there. Performance-critical:
// run `bench/run.sh netchart` and `bench/run.sh scale` before changing it.
struct OlderPart {
    std::int64_t from;  // a line start
    std::int64_t to;    // a line start
    std::int32_t base;
    std::int32_t count = 0;                  // stamps taken, at base on
    std::int64_t end;                        // where the lines not taken start
    bool failed = false;                     // a read failed or a line was too long: none count
    std::unique_ptr<std::uint32_t[]> marks;  // of every kBlock-th line, from `from`
    std::thread thread;
};
std::atomic<std::int32_t> OlderTop{0};
std::atomic<std::int32_t> MainLow{kTrafficCapacity};

void ReadOlderPart(OlderPart& older, std::size_t block) {
    constexpr std::size_t kCarry = 4096;  // a longer line: the run reads it
    constexpr std::size_t kAhead = common::BackwardReader::kLookAhead;
    std::unique_ptr<char[]> buf(new char[kCarry + block + kAhead]);
    PlainLineParser plain_parser;
    std::uint32_t* mark = older.marks.get();
    std::int64_t at = older.from;  // the offset of buf[0]
    std::size_t carried = 0;
    while (at + static_cast<std::int64_t>(carried) < older.to) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(block), older.to - at - static_cast<std::int64_t>(carried)));
        if (!common::ReadAt(Log, buf.get() + carried, at + static_cast<std::int64_t>(carried), n)) {
            older.failed = true;
            break;
        }
        const std::size_t length = carried + n;
        std::memset(buf.get() + length, 0, kAhead);
        // Whole lines only. A CR LF across two blocks reads as a CR, then
        // an empty line, which no check takes.
        std::size_t cut = length;
        if (at + static_cast<std::int64_t>(length) < older.to) {
            while (cut > 0 && buf[cut - 1] != '\n' && buf[cut - 1] != '\r')
                --cut;
        }
        if (cut > 0) {
            const std::int32_t top =
                older.base + older.count + static_cast<std::int32_t>(cut / 6 + 2);
            OlderTop.store(top);
            if (MainLow.load() < top) break;
            older.count += TakeLines(plain_parser, buf.get(), buf.get() + cut,
                                     Stamps + older.base + older.count, older.count,
                                     static_cast<std::uint32_t>(at - older.from), mark);
        }
        carried = length - cut;
        if (carried > kCarry) {
            older.failed = true;
            break;
        }
        std::memmove(buf.get(), buf.get() + cut, carried);
        at += static_cast<std::int64_t>(cut);
    }
    older.end = at;
    OlderTop.store(older.base + older.count);
}

// The first line start at or after `at` that follows an LF, or -1 within
// `within` bytes.
std::int64_t LineStartAfter(std::int64_t at, std::int64_t size, std::size_t within) {
    if (at <= 0) return 0;
    std::vector<char> bytes(within);
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(within), size - (at - 1)));
    if (!common::ReadAt(Log, bytes.data(), at - 1, n)) return -1;
    const auto* lf = static_cast<const char*>(std::memchr(bytes.data(), '\n', n));
    if (lf == nullptr) return -1;
    const std::int64_t start = at + (lf - bytes.data());
    return start < size ? start : -1;
}

// The older part for a helper, when the log is long enough for one to pay
// (32 blocks: 8 MiB in the run's own blocks): the newest `capacity` lines
// are about `capacity` times the length of the lines at the log's end, and
// the helper takes the older half of nine tenths of that (the rest, if the
// table needs it, is read backward once both are done).
bool StartOlderPart(OlderPart& older, std::int64_t size, std::int32_t capacity, std::size_t block) {
    if (size < 32 * static_cast<std::int64_t>(block) || std::thread::hardware_concurrency() < 2)
        return false;
    const auto sample = static_cast<std::size_t>(std::min<std::int64_t>(size, 65536));
    std::vector<char> tail(sample);
    if (!common::ReadAt(Log, tail.data(), size - static_cast<std::int64_t>(sample), sample))
        return false;
    const auto lines = std::count(tail.begin(), tail.end(), '\n');
    if (lines == 0) return false;
    const double need = static_cast<double>(capacity) * static_cast<double>(sample) /
                        static_cast<double>(lines) * 0.9;
    const std::int64_t from =
        need >= static_cast<double>(size)
            ? 0
            : LineStartAfter(size - static_cast<std::int64_t>(need), size, 1 << 16);
    if (from < 0) return false;
    const std::int64_t to = LineStartAfter(from + (size - from) / 2, size, 1 << 16);
    if (to <= from || to - from > std::int64_t{UINT32_MAX}) return false;
    older.from = from;
    older.to = to;
    older.base = kTrafficCapacity - capacity;
    older.end = from;
    older.marks.reset(new std::uint32_t[static_cast<std::size_t>((to - from) / 6 / kBlock + 2)]);
    OlderTop.store(older.base);
    MainLow.store(kTrafficCapacity - MostLines(block));
    try {
        // Blocks of at most 128 KiB: as fast, and half the memory.
        older.thread = std::thread(ReadOlderPart, std::ref(older),
                                   std::min<std::size_t>(block, std::size_t{1} << 17));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// The log from its end back to `size`'s start, a span of whole lines at a
// time, into the table below `free`, down to `floor`: each span's lines are
// taken forward into the free part of the table (below the samples kept so
// far), and the newest of them moved down onto those. Near the floor the
// spans get smaller and go through a small table of their own. With an
// older part read on a helper, the run stops where that part's lines end,
// and its stamps are moved up to meet the run's; if they do not fit, the
// older part counts for nothing and the run goes on.
void ReadBackward(std::int64_t size, std::int32_t floor, std::size_t block, std::int32_t& free,
                  Checkpoint& oldest, OlderPart* older) {
    common::BackwardReader reader(Log, size, block);
    std::int32_t* const small = Memory->small;
    // The span offset of every kBlock-th line found in a span.
    std::vector<std::uint32_t> marks(static_cast<std::size_t>(MostLines(block) / kBlock + 2));
    PlainLineParser plain_parser;
    common::BackwardReader::Span span{};
    bool joined = older == nullptr;
    std::int32_t lowest = floor;     // the older part's top, once it is done
    std::int64_t given_from = size;  // where the last span began
    std::int64_t stop_at = -1;       // the older part's lines end here
    auto join = [&] {
        older->thread.join();
        joined = true;
        if (older->failed) {
            older = nullptr;
            return;
        }
        lowest = older->base + older->count;
        stop_at = older->end;
    };
    for (;;) {
        if (!joined) {
            MainLow.store(free - MostLines(block));
            if (OlderTop.load() > free - MostLines(block) || given_from <= older->to) join();
        }
        if (older != nullptr && joined && given_from <= stop_at) break;
        if (free == lowest) {
            if (older == nullptr) break;
            // The newest lines fill the table down to the older part: it is too much.
            older = nullptr;
            lowest = floor;
            if (free == floor) break;
        }
        const bool roomy = free - (joined ? lowest : 0) >= MostLines(block);
        if (!roomy) reader.SetBlock(kSmallBlock);
        if (!reader.Previous(span)) break;
        // The room below `free` was taken before the older part was asked
        // where it ended: the span is still safe where it goes.
        if (!joined && span.offset < older->to) join();
        std::int32_t* const into = roomy ? Stamps + (free - MostLines(block)) : small;
        std::uint32_t* mark = marks.data();
        // Only the lines the older part did not take.
        std::int64_t offset = span.offset;
        const char* begin = span.begin;
        if (older != nullptr && offset < stop_at) {
            begin += stop_at - offset;
            offset = stop_at;
        }
        std::int32_t found = TakeLines(plain_parser, begin, span.end, into, 0, 0, mark);
        if (older != nullptr && found > free - lowest) {
            // Not all the newer lines fit above the older part's: that part
            // is too much, and the span counts whole.
            older = nullptr;
            lowest = floor;
            offset = span.offset;
            mark = marks.data();
            found = TakeLines(plain_parser, span.begin, span.end, into, 0, 0, mark);
        }
        const std::int32_t take = std::min(found, free - lowest);
        const std::int32_t skip = found - take;
        free -= take;
        std::memmove(Stamps + free, into + skip, sizeof(std::int32_t) * std::size_t(take));
        // Where the sample at position p is found again: j is its number
        // among the lines the span gave.
        auto checkpoint = [&](std::int64_t p) {
            const std::int64_t j = skip + (p - free);
            return MakeCheckpoint(offset + marks[std::size_t(j / kBlock)], j % kBlock);
        };
        for (std::int64_t p = (free + kBlock - 1) / kBlock * kBlock; p < free + take; p += kBlock)
            Checkpoints[p / kBlock] = checkpoint(p);
        if (take > 0) oldest = checkpoint(free);
        given_from = offset;
    }
    if (!joined) join();
    if (older == nullptr) return;
    // The older part's stamps up to meet the run's, and where they are found again.
    const std::int32_t count = older->count;
    std::memmove(Stamps + free - count, Stamps + older->base,
                 sizeof(std::int32_t) * std::size_t(count));
    free -= count;
    auto checkpoint = [&](std::int64_t p) {
        const std::int64_t i = p - free;
        return MakeCheckpoint(older->from + older->marks[std::size_t(i / kBlock)], i % kBlock);
    };
    for (std::int64_t p = (free + kBlock - 1) / kBlock * kBlock; p < free + count; p += kBlock)
        Checkpoints[p / kBlock] = checkpoint(p);
    if (count > 0) oldest = checkpoint(free);
    // The lines before the older part, for a table not full yet.
    if (older->from > 0 && free > floor)
        ReadBackward(older->from, floor, block, free, oldest, nullptr);
}

void ReadStampsBackward(std::int64_t size, std::int32_t capacity, std::size_t block) {
    const std::int32_t floor = kTrafficCapacity - capacity;
    std::int32_t free = kTrafficCapacity;  // the positions below are not filled
    Checkpoint oldest = 0;                 // for the oldest sample taken so far
    OlderPart older;
    const bool ahead = StartOlderPart(older, size, capacity, block);
    ReadBackward(size, floor, block, free, oldest, ahead ? &older : nullptr);
    First = free;
    // The oldest sample's block starts with it.
    if (First % kBlock != 0) Checkpoints[First / kBlock] = oldest;
}

// The counters of the samples from one block before that of position `p` on
// (the second lookup of a column lies a little before its first), read again
// from the log.
void ReadAgain(std::int64_t p) {
    std::int64_t block = std::max(p / kBlock - 1, std::int64_t{First} / kBlock);
    std::int64_t first = std::max(block * kBlock, std::int64_t{First});
    std::int64_t end = std::min<std::int64_t>(block * kBlock + kSpan, kTrafficCapacity);
    CachedEnd = -1;
    common::SeekTo(Log, Checkpoints[block] / kBlock);
    common::LineReader reader(Log, 16384);
    PlainLineParser plain_parser;
    auto keep = [&](std::int64_t n, std::string_view line) {
        if (n < first) return;
        std::memcpy(Memory->cached_text[n - first], line.data(), line.size());
        Memory->cached_length[n - first] = static_cast<std::uint8_t>(line.size());
    };
    for (std::int64_t n = first - Checkpoints[block] % kBlock; n < end;) {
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
    if (Memory == nullptr) {
        Memory = static_cast<TableMemory*>(Table(sizeof(TableMemory)));
        Stamps = Memory->stamps;
        Checkpoints = Memory->checkpoints;
    }
    capacity = std::clamp(capacity, 1, kTrafficCapacity);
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
    if (p < CachedFirst || p >= CachedEnd) ReadAgain(p);
    const std::int64_t k = p - CachedFirst;
    TrafficSample sample{};
    ParseTrafficLine({Memory->cached_text[k], Memory->cached_length[k]}, sample);
    return sample;
}

}  // namespace netchart
