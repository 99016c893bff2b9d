#include "common/logs/trafficplain.h"

#include <cstring>

#include "common/digits.h"

namespace logs {
namespace {

using common::words::DigitsValueAt;
using common::words::kEach;
using common::words::LeadingDigits;
using common::words::Load8;

// Leading digits of the 16 bytes at p.
inline int DigitCount(const char* p) {
    int head = LeadingDigits(Load8(p));
    return head < 8 ? head : 8 + LeadingDigits(Load8(p + 8));
}

}  // namespace

PlainLineParser::PlainLineParser() {
    const int lengths[3] = {10, 10, 10};
    Guess(lengths);
}

void PlainLineParser::Guess(const int lengths[3]) {
    unsigned char xors[8 * kWords] = {};
    unsigned char adds[8 * kWords] = {};
    int at = 0;
    for (int f = 0; f < 3; ++f) {
        length_[f] = lengths[f];
        for (int i = 0; i < lengths[f]; ++i, ++at) {
            // A digit leaves 0 to 9 after the xor; 0x76 lifts 10 and up.
            xors[at] = '0';
            adds[at] = 0x76;
        }
        // A separator must leave exactly 0; 0x7F lifts anything else.
        xors[at] = f < 2 ? ' ' : '\n';
        adds[at] = 0x7F;
        ++at;
    }
    std::memcpy(xor_, xors, sizeof xor_);
    std::memcpy(add_, adds, sizeof add_);
    // The stamp arithmetic takes ten digits. Adding 0x80 to the first byte
    // sets bit 7 of the sum or, when it wraps, of the byte itself: every
    // check fails and every line of another stamp length goes to the walk.
    if (lengths[0] != 10) add_[0] = (add_[0] & ~std::uint64_t{0xFF}) | 0x80;
    size_ = static_cast<std::size_t>(at);
    fifth_word_ = at > 32;
}

std::size_t PlainLineParser::ParseWalking(const char* p, Number& stamp) {
    std::uint64_t values[3];
    int lengths[3];
    const char* at = p;
    for (int f = 0; f < 3; ++f) {
        const char end = f < 2 ? ' ' : '\n';
        if (f > 0 && at[0] == '-' && at[1] == '1' && at[2] == end) {
            // A failed reading: walked, as the masks take digits only.
            lengths[f] = 2;
            at += 3;
            continue;
        }
        int n = DigitCount(at);
        if (n == 0 || n > 10 || at[n] != end) return 0;
        values[f] = DigitsValueAt(at, n);
        lengths[f] = n;
        at += n + 1;
    }
    // The same lengths again: the line failed the check only for a stamp of
    // another length or for a byte past its end, and the masks stand.
    if (lengths[0] != length_[0] || lengths[1] != length_[1] || lengths[2] != length_[2])
        Guess(lengths);
    stamp = static_cast<Number>(values[0]);
    return static_cast<std::size_t>(at - p);
}

}  // namespace logs
