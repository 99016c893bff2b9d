#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "common/file.h"

namespace netchart {

// The traffic log read in large blocks, line by line by the same rules as
// common::LineReader (LF, CR or CR LF end a line; a line is cut to its first
// 255 characters; a last line without an end still counts), and open to a
// look at the raw bytes ahead, so that plain sampler lines can be parsed in
// place without finding their end first.
class LogReader {
  public:
    explicit LogReader(common::File& file, std::size_t block_size = 64 << 10);

    // No characters left.
    bool AtEnd();
    // At least `n` (at most 256) unread bytes start at Cursor(), unless the
    // file ends sooner.
    bool Ensure(std::size_t n) { return (!skip_lf_ && end_ - pos_ >= n) || EnsureSlow(n); }
    const char* Cursor() const { return buf_.data() + pos_; }
    // Consumes `n` bytes that Ensure has made available.
    void Skip(std::size_t n) { pos_ += n; }
    // The next line, valid until the next call; empty when none is left.
    std::string_view ReadLine();

  private:
    bool EnsureSlow(std::size_t n);
    bool Fill();
    void Settle();

    common::File& file_;
    std::size_t block_;
    std::vector<char> buf_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool skip_lf_ = false;  // the last line ended at a CR: an LF may follow
    std::vector<char> cut_;
};

}  // namespace netchart
