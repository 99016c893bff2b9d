/*
 * Cuts a file into lines inside one sliding buffer. NextLine asks for enough bytes, and Refill
 * moves the unread ones to the front before reading more. A returned line points into the buffer
 * or, when cut, into cut_.
 */
#include "tempchart/logscan.h"

#include <algorithm>
#include <cstring>

namespace tempchart {
namespace {

const char* FindLineEnd(const char* p, const char* end) {
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

}  // namespace

void LogScanner::Refill(std::size_t count) {
    if (eof_) return;
    // This moves the bytes, so pointers taken from pos() or end() before a refill no longer hold.
    std::memmove(buf_, buf_ + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    while (end_ < count && !eof_) {
        std::size_t n = file_.Read(buf_ + end_, kBlock - end_);
        eof_ = n == 0;
        end_ += n;
    }
}

void LogScanner::SkipLine() {
    for (;;) {
        const char* stop = FindLineEnd(pos(), end());
        if (stop < end()) {
            Advance(stop + 1);
            return;
        }
        pos_ = end_;
        Want(1);
        // Still empty after Want means the file has ended.
        if (pos_ == end_) return;
    }
}

std::string_view LogScanner::NextLine() {
    // A whole short line and its end, when the file holds them.
    Want(common::kShortMax + 1);
    const char* start = pos();
    const char* look = start + std::min(end_ - pos_, common::kShortMax + 1);
    const char* stop = FindLineEnd(start, look);
    if (stop < look) {
        Advance(stop + 1);
        return {start, static_cast<std::size_t>(stop - start)};
    }
    if (end_ - pos_ <= common::kShortMax) {  // the last line, without an end
        Advance(stop);
        return {start, static_cast<std::size_t>(stop - start)};
    }
    // Copied before SkipLine, whose refills may overwrite the line's start.
    std::memcpy(cut_, start, common::kShortMax);
    SkipLine();
    return {cut_, common::kShortMax};
}

}  // namespace tempchart
