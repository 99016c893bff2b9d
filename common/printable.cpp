#include "common/printable.h"

namespace common {
namespace {

void AddStray(unsigned char b, std::string& out) {
    if (b < 0xa0)
        out += '?';
    else
        out += static_cast<char>(b);
}

// The length of the sequence a byte starts, or 0 when it starts none.
std::size_t SequenceLength(unsigned char b) {
    if (b >= 0xc2 && b <= 0xdf) return 2;
    if (b >= 0xe0 && b <= 0xef) return 3;
    if (b >= 0xf0 && b <= 0xf4) return 4;
    return 0;
}

// Whether b may come after the lead byte: the bounds that leave out the
// overlong forms, the UTF-16 surrogates and what lies past U+10FFFF.
bool FitsSecond(unsigned char lead, unsigned char b) {
    unsigned char low = 0x80, high = 0xbf;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
    return b >= low && b <= high;
}

}  // namespace

void PrintableText::Add(std::string_view in, std::string& out) {
    for (char c : in) {
        auto b = static_cast<unsigned char>(c);
        if (held_count_ > 0) {
            bool fits = held_count_ == 1 ? FitsSecond(held_[0], b) : b >= 0x80 && b <= 0xbf;
            if (fits) {
                if (held_count_ + 1 < length_) {
                    held_[held_count_++] = b;
                    continue;
                }
                if (held_[0] == 0xc2 && b < 0xa0) {
                    out += '?';  // U+0080 to U+009F
                } else {
                    out.append(reinterpret_cast<const char*>(held_), held_count_);
                    out += c;
                }
                held_count_ = 0;
                continue;
            }
            End(out);
        }
        if (b < 0x80) {
            bool control = (b < 0x20 && b != '\n' && b != '\t') || b == 0x7f;
            out += control ? '?' : c;
        } else if (std::size_t length = SequenceLength(b)) {
            held_[0] = b;
            held_count_ = 1;
            length_ = length;
        } else {
            AddStray(b, out);
        }
    }
}

void PrintableText::End(std::string& out) {
    for (std::size_t i = 0; i < held_count_; ++i)
        AddStray(held_[i], out);
    held_count_ = 0;
}

}  // namespace common
