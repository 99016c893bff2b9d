#include "common/logs/backward.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/fail.h"
#include "common/shortstring.h"

namespace logs {

using common::CutShort;
using common::IoFailErrno;
using common::kShortMax;

SpanLine LineAt(const char* p, const char* end) {
    const std::size_t n = static_cast<std::size_t>(end - p);
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
    const char* stop = lf ? lf : end;
    const char* cr =
        static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
    if (cr) stop = cr;
    std::string_view text = CutShort({p, static_cast<std::size_t>(stop - p)});
    if (stop == end) return {text, end, false};
    const char* next = stop + 1;
    if (*stop == '\r' && next < end && *next == '\n') ++next;
    return {text, next, true};
}

BackwardReader::BackwardReader(common::File& file, std::int64_t size, std::size_t block_size,
                               Failure failure, std::int64_t floor)
    : file_(file),
      failure_(failure),
      floor_(std::clamp<std::int64_t>(floor, 0, std::max<std::int64_t>(size, 0))),
      // A block no larger than the file: a short log's run clears no more
      // buffer than it reads. Performance-critical: run `bench/run.sh scale`
      // before changing it.
      first_block_(std::max<std::size_t>(
          std::min(block_size, static_cast<std::size_t>(std::max<std::int64_t>(size, 0))), 1)),
      block_(first_block_),
      buf_(block_ + kCarryMax + kLookAhead),
      read_from_(size),
      given_from_(size),
      base_(buf_.size() - kLookAhead) {}

bool BackwardReader::ReadAt(char* to, std::int64_t offset, std::size_t n) {
    if (common::ReadAt(file_, to, offset, n)) return true;
    if (failure_ == Failure::kStop) {
        failed_ = true;
        return false;
    }
    // The log is only ever appended to: bytes it had must still be there
    // (EIO for a file found shorter).
    IoFailErrno("read", file_.path());
}

void BackwardReader::Settle() {
    const std::size_t carried = static_cast<std::size_t>(given_from_ - read_from_) + kLookAhead;
    const std::size_t to = buf_.size() - carried;
    if (base_ != to) std::memmove(buf_.data() + to, buf_.data() + base_, carried);
    base_ = to;
}

bool BackwardReader::Previous(Span& span) {
    for (;;) {
        // No line given starts at a floor above 0: it follows a line end.
        if (given_from_ <= floor_ || failed_) return false;
        Settle();
        if (read_from_ > floor_ && given_from_ - read_from_ > std::int64_t{kCarryMax})
            return LongLine(span);
        if (read_from_ > floor_) {
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(block_), read_from_ - floor_));
            if (!ReadAt(buf_.data() + base_ - n, read_from_ - static_cast<std::int64_t>(n), n))
                return false;
            base_ -= n;
            read_from_ -= static_cast<std::int64_t>(n);
        }
        const char* data = buf_.data() + base_;
        const auto given = static_cast<std::size_t>(given_from_ - read_from_);
        std::size_t start = 0;
        if (read_from_ > 0) {
            // The first line start after the first byte read: that byte may
            // end a line, or be the LF of a CR LF, only the bytes before it
            // tell. The byte at `given` is known (look ahead or padding).
            start = given;
            for (std::size_t i = 0; i < given; ++i) {
                const char c = data[i];
                if (c != '\n' && c != '\r') continue;
                start = i + (c == '\r' && data[i + 1] == '\n' ? 2 : 1);
                break;
            }
            if (start >= given) {
                // Inside one line: read further back, unless the floor is reached.
                if (read_from_ > floor_) continue;
                given_from_ = floor_;
                return false;
            }
        }
        span = {data + start, data + given, read_from_ + static_cast<std::int64_t>(start)};
        given_from_ = span.offset;
        return true;
    }
}

bool BackwardReader::LongLine(Span& span) {
    // The line that ends where the last span began starts before the bytes
    // read and is longer than kCarryMax: only its first 255 characters and
    // its end count.
    const char* data = buf_.data() + base_;
    const auto given = static_cast<std::size_t>(given_from_ - read_from_);
    char tail[2 + kLookAhead];
    std::size_t end_length = 0;
    if (data[given - 1] == '\n')
        end_length = data[given - 2] == '\r' ? 2 : 1;
    else if (data[given - 1] == '\r')
        end_length = 1;
    std::memcpy(tail, data + given - end_length, end_length + kLookAhead);

    // Found no line end past a floor above 0, the line's start is not known.
    std::int64_t start = floor_ == 0 ? 0 : -1;
    for (std::int64_t at = read_from_; at > floor_;) {
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(block_), at - floor_));
        at -= static_cast<std::int64_t>(n);
        if (!ReadAt(buf_.data(), at, n)) return false;
        const auto* lf = static_cast<const char*>(::memrchr(buf_.data(), '\n', n));
        const auto* cr = static_cast<const char*>(::memrchr(buf_.data(), '\r', n));
        const char* last = std::max(lf, cr);  // null when neither is there
        if (last != nullptr) {
            start = at + (last - buf_.data()) + 1;
            break;
        }
    }
    if (start < 0) {
        read_from_ = given_from_ = floor_;
        return false;
    }
    const std::size_t total = kShortMax + end_length + kLookAhead;
    base_ = buf_.size() - total;
    if (!ReadAt(buf_.data() + base_, start, kShortMax)) return false;
    std::memcpy(buf_.data() + base_ + kShortMax, tail, end_length + kLookAhead);
    span = {buf_.data() + base_, buf_.data() + base_ + kShortMax + end_length, start};
    read_from_ = given_from_ = start;
    return true;
}

}  // namespace logs
