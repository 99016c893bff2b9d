#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/file.h"

// Reading a log from its end: a chart needs only its newest lines, and the
// logs are never rotated, so a reader that starts at the end costs the same
// however old the log is. Lines are split exactly as LineReader splits them
// going forward (LF, CR or CR LF; the 255-character cut; a last line without
// its end).
//
// Performance-critical: run `bench/run.sh scale` before changing it.
namespace logs {

// One line of a span, as LineReader would give it.
struct SpanLine {
    std::string_view text;  // cut to 255 characters
    const char* next;       // where the next line starts
    bool ended;             // false only for a last line without its end
};

// The line that starts at `p`, in a span that ends at `end`.
SpanLine LineAt(const char* p, const char* end);

// The lines of the first `size` bytes of a regular file (the size it had when
// the run looked: what is appended later is not read), from the end back.
// Each call gives the whole lines just before those it gave last, in file
// order, in place. Every read is checked: a file found shorter than `size`
// ends the run with EIO at "read", as a log that lost lines it had; a reader
// made with Failure::kStop instead stops there (see Failed), for a caller
// whose outcome must not depend on the log. A reader given a `floor` reads
// no byte before it, and so gives only the lines after a line end at or past
// it: a line that starts before the floor is not given, nor are those before
// it (a floor of 0 is the file's start, where the first line starts).
class BackwardReader {
  public:
    enum class Failure { kEndRun, kStop };

    // Readable bytes past the end of every span, for the quick parsers that
    // look past a line's end (zeros past the end of the file).
    static constexpr std::size_t kLookAhead = 64;

    BackwardReader(common::File& file, std::int64_t size,
                   std::size_t block_size = std::size_t{1} << 18,
                   Failure failure = Failure::kEndRun, std::int64_t floor = 0);

    struct Span {
        const char* begin;    // where its first line starts
        const char* end;      // just past its last line's end
        std::int64_t offset;  // of its first line in the file
    };

    // The most bytes a span holds when read in blocks of `block` bytes.
    static constexpr std::size_t SpanMost(std::size_t block) { return block + kCarryMax; }

    // Reads further back in blocks of `block` bytes, at most the first one.
    void SetBlock(std::size_t block) { block_ = std::clamp<std::size_t>(block, 1, first_block_); }

    // The lines before those of the last span; false at the file's start,
    // or at the floor.
    // A span holds at least one line. A line longer than a block is given
    // alone, as its first 255 characters and its end; the offset is still
    // that of its start. A span stays valid until the next call.
    bool Previous(Span& span);

    // A read failed (Failure::kStop only): Previous gave false since.
    bool Failed() const { return failed_; }

  private:
    static constexpr std::size_t kCarryMax = 512;  // longer: the line is cut

    bool ReadAt(char* to, std::int64_t offset, std::size_t n);
    void Settle();
    bool LongLine(Span& span);

    common::File& file_;
    Failure failure_;
    bool failed_ = false;
    std::int64_t floor_;
    std::size_t first_block_;
    std::size_t block_;
    std::vector<char> buf_;
    // Bytes [read_from_, given_from_ + kLookAhead) of the file lie in buf_
    // from base_ on: what was read but not given (the end of a line that
    // starts earlier) and the look ahead past it.
    std::int64_t read_from_;
    std::int64_t given_from_;  // the first line given so far, or the size
    std::size_t base_;
};

// The lines of a span in file order, split as LineAt splits them. `quick`
// takes the usual lines in place, from the position it is given, and gives
// back where it stopped: at the span's end, or at a line it leaves to
// `take`, which gets that line as a SpanLine. Inline, for the charts' loops
// over a log's lines.
template <class Quick, class Take>
void SplitSpan(const BackwardReader::Span& span, Quick&& quick, Take&& take) {
    for (const char* at = span.begin; at < span.end;) {
        at = quick(at);
        if (at >= span.end) break;
        const SpanLine line = LineAt(at, span.end);
        take(line);
        at = line.next;
    }
}

// SplitSpan without a quick parser.
template <class Take>
void SplitSpan(const BackwardReader::Span& span, Take&& take) {
    SplitSpan(
        span, [](const char* at) { return at; }, take);
}

}  // namespace logs
