#pragma once

#include <cstddef>
#include <string_view>

#include "common/file.h"
#include "common/shortstring.h"

namespace tempchart {

// The log's lines straight out of large blocks, for a reader that looks at
// the bytes in place. A line is the text before the next LF or CR, cut to
// 255 characters with the rest of it skipped; the last line needs no end.
// A CR LF end leaves an empty line between the two, which is of no account
// to a reader that skips empty lines anyway.
class LogScanner {
  public:
    explicit LogScanner(common::File& file) : file_(file) {}

    // At least `count` unread bytes in the buffer, unless the file ends first.
    void Want(std::size_t count) {
        if (end_ - pos_ < count) Refill(count);
    }
    const char* pos() const { return buf_ + pos_; }
    const char* end() const { return buf_ + end_; }
    // Consumes the buffer up to `to`, a place between pos() and end().
    void Advance(const char* to) { pos_ = static_cast<std::size_t>(to - buf_); }

    bool AtEnd() {
        Want(1);
        return pos_ == end_;
    }
    // The next line; valid until the next call.
    std::string_view NextLine();

  private:
    static constexpr std::size_t kBlock = 1 << 16;

    void Refill(std::size_t count);
    // Past the next line end, however far away it is.
    void SkipLine();

    common::File& file_;
    bool eof_ = false;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    char cut_[common::kShortMax];
    char buf_[kBlock];
};

}  // namespace tempchart
