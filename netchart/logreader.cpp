/*
 * Reads a file in blocks into one buffer and hands out lines or raw bytes from it. The unread
 * bytes lie from pos_ to end_; a refill moves them to the front, so earlier pointers into the
 * buffer go stale.
 */
#include "netchart/logreader.h"

#include <algorithm>
#include <cstring>

#include "common/shortstring.h"

namespace netchart {
namespace {

constexpr std::size_t kRoom = 1024;  // more than a kept head and an Ensure need

}  // namespace

LogReader::LogReader(common::File& file, std::size_t block_size)
    : file_(file), block_(block_size), buf_(std::max(block_size, kRoom)) {
    cut_.reserve(common::kShortMax);
}

// Moves what is unread to the front and reads one more block.
bool LogReader::Fill() {
    if (eof_) return false;
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    // Fewer than 256 unread bytes remain whenever a caller gets here, so there is room; a want of
    // 0 would look like the end of the file.
    std::size_t want = std::min(block_, buf_.size() - end_);
    std::size_t n = file_.Read(buf_.data() + end_, want);
    if (n == 0) {
        eof_ = true;
        return false;
    }
    end_ += n;
    return true;
}

// Looking for the line feed may need a refill, so it waits for the next call and the view ReadLine
// returned stays valid until then.
void LogReader::Settle() {
    if (!skip_lf_) return;
    if (pos_ == end_ && !Fill()) return;
    skip_lf_ = false;
    if (buf_[pos_] == '\n') ++pos_;
}

bool LogReader::AtEnd() {
    // Otherwise the line feed of a final CR LF would pass for one more line.
    Settle();
    return pos_ == end_ && !Fill();
}

bool LogReader::EnsureSlow(std::size_t n) {
    Settle();
    while (end_ - pos_ < n)
        if (!Fill()) return false;
    return true;
}

std::string_view LogReader::ReadLine() {
    Settle();
    bool cutting = false;  // the kept head of this line is in cut_
    cut_.clear();
    std::size_t scanned = pos_;
    for (;;) {
        const char* from = buf_.data() + scanned;
        const char* to = buf_.data() + end_;
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', to - from));
        const char* stop = lf ? lf : to;
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', stop - from));
        if (cr) stop = cr;
        if (stop < to) {
            std::string_view line(buf_.data() + pos_, stop - (buf_.data() + pos_));
            skip_lf_ = *stop == '\r';
            pos_ = static_cast<std::size_t>(stop - buf_.data()) + 1;
            return cutting ? std::string_view(cut_.data(), cut_.size()) : common::CutShort(line);
        }
        if (!cutting && end_ - pos_ >= common::kShortMax) {
            cut_.assign(buf_.data() + pos_, buf_.data() + pos_ + common::kShortMax);
            cutting = true;
        }
        if (cutting) pos_ = end_;  // the rest of an overlong line is not kept
        // Fill moves the unread bytes, so the scan position is kept relative to pos_: with pos_
        // 100 and end_ 180, the search resumes at 80.
        std::size_t offset = end_ - pos_;
        if (!Fill()) {
            // Unless cut_ holds the line, it is shorter than 255 characters here and needs no cut.
            std::string_view line(buf_.data() + pos_, end_ - pos_);
            pos_ = end_;
            return cutting ? std::string_view(cut_.data(), cut_.size()) : line;
        }
        scanned = pos_ + offset;
    }
}

}  // namespace netchart
