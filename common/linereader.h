#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/file.h"

namespace common {

// Reads a text file line by line in large blocks. A line ends at LF, CR or
// CR LF; a line is cut to its first 255 characters and the rest of it skipped;
// a last line without an end is still a line. Lines are handed out in place:
// a view stays valid until the next call.
class LineReader {
  public:
    explicit LineReader(File& file, std::size_t block_size = 1 << 16);

    // No characters left.
    bool AtEnd() { return (skip_lf_ || pos_ == end_) && AtEndSlow(); }
    // The next line; empty when there is none left.
    std::string_view ReadLine();
    // The line ReadLine gave last had its end (LF, CR or CR LF): false for a
    // last line that the file ends in the middle of, such as a write cut
    // short.
    bool Ended() const { return ended_; }
    // Only blanks, tabs and line ends remain. Consumes nothing.
    bool OnlyBlanksLeft();

    // A look at the raw bytes ahead, for a parser that takes its usual line
    // in place without finding the line's end first: at least `n` (at most
    // a block) unread bytes from Cursor() on, or false when the file ends
    // sooner. Skip consumes bytes that Ensure has made available.
    bool Ensure(std::size_t n) { return (!skip_lf_ && end_ - pos_ >= n) || EnsureSlow(n); }
    const char* Cursor() const { return buf_.data() + pos_; }
    // The bytes from Cursor() on that are in the buffer, after an Ensure.
    std::size_t Available() const { return end_ - pos_; }
    void Skip(std::size_t n) { pos_ += n; }

  private:
    bool AtEndSlow();
    bool EnsureSlow(std::size_t n);
    // Moves what is unread to the front, grows the buffer when it is full,
    // and reads one more block. False at the end of the file.
    bool Fill();
    void Settle();

    File& file_;
    std::vector<char> buf_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t next_cr_ = 0;  // no CR in [pos_, next_cr_) of the buffer
    bool eof_ = false;
    bool skip_lf_ = false;  // the last line ended at a CR: an LF may follow
    bool ended_ = false;
    std::string cut_;  // the kept head of a line longer than one block
};

}  // namespace common
