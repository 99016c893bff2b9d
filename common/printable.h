#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// Text of another user's that may reach a terminal (a tool's error output
// in a root run by hand), with nothing left in it that a terminal obeys:
// each C0 control but line feed and tab, DEL, and each C1 control, as a raw
// byte or as UTF-8 (U+0080 to U+009F), becomes '?'. Valid shortest-form
// UTF-8 ("°C") comes through as it is. Any other byte outside such a
// sequence is a stray: one of 0x80 to 0x9f (a C1 control to an 8-bit
// terminal) becomes '?', one of 0xa0 to 0xff comes through as it is (text
// to an 8-bit terminal, and to a UTF-8 one a byte it cannot take for a
// control). So an overlong form of a control (0xc0 0x9b) reaches the
// terminal as "\xc0?", never as the control.
//
// The text may come in pieces: a sequence cut between two pieces waits for
// the next one.
class PrintableText {
  public:
    // Appends the printable form of `in` to `out`, but for an unended
    // sequence at its end, which waits.
    void Add(std::string_view in, std::string& out);
    // Appends what waits, byte by byte as strays: the text ends there.
    void End(std::string& out);

  private:
    unsigned char held_[3] = {};
    std::size_t held_count_ = 0;  // a valid start of a sequence, unended
    std::size_t length_ = 0;      // the length that sequence takes
};

}  // namespace common
