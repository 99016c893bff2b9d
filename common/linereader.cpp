/*
 * Hands out lines from one buffer, where [pos_, end_) is read but not yet consumed. ReadLine
 * searches that range and calls Fill when it holds no line end. Fill may move or reallocate the
 * buffer, so views and Cursor pointers taken earlier no longer hold after it.
 */
#include "common/linereader.h"

#include <cstring>

#include "common/shortstring.h"

namespace common {

LineReader::LineReader(File& file, std::size_t block_size) : file_(file), buf_(block_size) {}

bool LineReader::Fill() {
    if (eof_) return false;
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        next_cr_ = next_cr_ > pos_ ? next_cr_ - pos_ : 0;
        pos_ = 0;
    }
    if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
    std::size_t n = file_.Read(buf_.data() + end_, buf_.size() - end_);
    if (n == 0) {
        eof_ = true;
        return false;
    }
    end_ += n;
    return true;
}

// Drops the LF of a CR LF whose CR ended the line before; left in place, it would read as an empty
// line.
void LineReader::Settle() {
    if (!skip_lf_) return;
    if (pos_ == end_ && !Fill()) return;
    skip_lf_ = false;
    if (buf_[pos_] == '\n') ++pos_;
}

bool LineReader::EnsureSlow(std::size_t n) {
    Settle();
    while (end_ - pos_ < n) {
        if (!Fill()) return false;
    }
    return true;
}

bool LineReader::AtEndSlow() {
    Settle();
    return pos_ == end_ && !Fill();
}

std::string_view LineReader::ReadLine() {
    Settle();
    cut_.clear();
    bool cutting = false;  // the head of this line is already in cut_
    std::size_t scanned = pos_;
    for (;;) {
        // next_cr_ saves repeated searches: where lines end in LF only, one search puts it at
        // end_, and the following lines in the block look for their LF alone.
        if (next_cr_ < scanned) next_cr_ = scanned;
        if (next_cr_ < end_ && buf_[next_cr_] != '\r') {
            const void* cr = std::memchr(buf_.data() + next_cr_, '\r', end_ - next_cr_);
            next_cr_ =
                cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - buf_.data()) : end_;
        }
        const void* lf = std::memchr(buf_.data() + scanned, '\n', next_cr_ - scanned);
        std::size_t stop =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - buf_.data()) : next_cr_;
        if (stop < end_) {
            std::string_view line(buf_.data() + pos_, stop - pos_);
            // The LF may lie in the next block, and a Fill now would spoil the view being
            // returned, so the check waits for Settle.
            skip_lf_ = buf_[stop] == '\r';
            ended_ = true;
            pos_ = stop + 1;
            if (!cutting) return CutShort(line);
            cut_.append(line.substr(0, kShortMax - std::min(kShortMax, cut_.size())));
            return cut_;
        }
        // No line end in the buffer yet.
        if (!cutting && end_ - pos_ >= kShortMax) {
            cut_.assign(buf_.data() + pos_, kShortMax);
            cutting = true;
        }
        if (cutting) {
            pos_ = end_;  // the rest of an overlong line is not kept
            next_cr_ = end_;
        }
        // With pos_ 100 and end_ 160 this is 60; Fill moves the unread part to 0 and the search
        // resumes at 60.
        scanned = end_ - pos_;  // offset once Fill has moved the unread part
        if (!Fill()) {
            std::string_view line(buf_.data() + pos_, end_ - pos_);
            ended_ = false;
            pos_ = end_;
            if (!cutting) return CutShort(line);
            return cut_;
        }
        scanned += pos_;
    }
}

bool LineReader::OnlyBlanksLeft() {
    Settle();
    std::size_t i = pos_;
    for (;;) {
        for (; i < end_; ++i) {
            char c = buf_[i];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
        }
        // pos_ is not advanced, so ReadLine can still return these blanks; the buffer grows to
        // hold them.
        std::size_t offset = i - pos_;
        if (!Fill()) return true;
        i = pos_ + offset;
    }
}

}  // namespace common
