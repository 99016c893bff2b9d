#include "netchart/plainline.h"

#include <bit>
#include <cstring>

namespace netchart {
namespace {

constexpr std::uint64_t kEach = 0x0101010101010101;

// Eight bytes at a time, the first character in the lowest byte.
inline std::uint64_t Load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// How many bytes from the lowest up are decimal digits.
inline int DigitRun(std::uint64_t w) {
    constexpr std::uint64_t kHigh = 0xF0 * kEach;
    constexpr std::uint64_t kZeros = 0x30 * kEach;
    // Any byte off the 0x30 column, or one that 6 lifts out of it (0x3A and
    // up), is no digit. A carry out of such a byte only disturbs later bytes.
    std::uint64_t bad = ((w & kHigh) ^ kZeros) | (((w + 0x06 * kEach) & kHigh) ^ kZeros);
    return bad == 0 ? 8 : std::countr_zero(bad) / 8;
}

// Leading digits of the 16 bytes at p.
inline int DigitCount(const char* p) {
    int head = DigitRun(Load8(p));
    return head < 8 ? head : 8 + DigitRun(Load8(p + 8));
}

// The value of the first n (1 to 8) digits of w, most significant lowest.
inline std::uint64_t DigitsValue(std::uint64_t w, int n) {
    w = (w << (8 * (8 - n))) & (0x0F * kEach);
    w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FF;
    w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFF;
    return (w * 10000 + (w >> 32)) & 0xFFFFFFFF;
}

// The value of n (1 to 10) digits at p.
inline std::uint64_t NumberValue(const char* p, int n) {
    if (n <= 8) return DigitsValue(Load8(p), n);
    std::uint64_t low = DigitsValue(Load8(p + n - 8), 8);
    auto d0 = static_cast<std::uint64_t>(p[0] - '0');
    auto d1 = static_cast<std::uint64_t>(p[1] - '0');
    return (n == 9 ? d0 : d0 * 10 + d1) * 100'000'000 + low;
}

inline bool Fits32(std::uint64_t v) {
    return v <= INT32_MAX;
}

void SetByte(std::uint64_t* words, int at, std::uint64_t value) {
    words[at / 8] |= value << (8 * (at % 8));
}

}  // namespace

PlainLineParser::PlainLineParser() {
    const int lengths[3] = {10, 10, 10};
    Guess(lengths);
}

void PlainLineParser::Guess(const int lengths[3]) {
    std::memset(xor_, 0, sizeof xor_);
    std::memset(add_, 0, sizeof add_);
    std::memset(care_, 0, sizeof care_);
    int at = 0;
    for (int f = 0; f < 3; ++f) {
        start_[f] = at;
        length_[f] = lengths[f];
        for (int i = 0; i < lengths[f]; ++i, ++at) {
            // A digit leaves 0 to 9 after the xor; 0x76 lifts 10 and up.
            SetByte(xor_, at, '0');
            SetByte(add_, at, 0x76);
            SetByte(care_, at, 0x80);
        }
        // A separator must leave exactly 0; 0x7F lifts anything else.
        SetByte(xor_, at, f < 2 ? ' ' : '\n');
        SetByte(add_, at, 0x7F);
        SetByte(care_, at, 0x80);
        ++at;
    }
    size_ = at;
}

std::size_t PlainLineParser::Parse(const char* p, TrafficSample& sample) {
    if constexpr (std::endian::native != std::endian::little) return 0;
    // Bit 7 is kept out of the sum so that no byte carries into the next.
    auto off_limits = [&](int k) {
        std::uint64_t u = Load8(p + 8 * k) ^ xor_[k];
        return (((u & (0x7F * kEach)) + add_[k]) | u) & care_[k];
    };
    std::uint64_t bad =
        off_limits(0) | off_limits(1) | off_limits(2) | off_limits(3) | off_limits(4);
    if (bad != 0) return ParseWalking(p, sample);
    std::uint64_t stamp = NumberValue(p + start_[0], length_[0]);
    std::uint64_t rx = NumberValue(p + start_[1], length_[1]);
    std::uint64_t tx = NumberValue(p + start_[2], length_[2]);
    if (!(Fits32(stamp) & Fits32(rx) & Fits32(tx))) return 0;
    sample.Stamp = static_cast<std::int32_t>(stamp);
    sample.RxBytes = static_cast<std::int32_t>(rx);
    sample.TxBytes = static_cast<std::int32_t>(tx);
    return static_cast<std::size_t>(size_);
}

std::size_t PlainLineParser::ParseWalking(const char* p, TrafficSample& sample) {
    std::int32_t* const fields[] = {&sample.Stamp, &sample.RxBytes, &sample.TxBytes};
    int lengths[3];
    const char* at = p;
    for (int f = 0; f < 3; ++f) {
        int n = DigitCount(at);
        if (n == 0 || n > 10 || at[n] != (f < 2 ? ' ' : '\n')) return 0;
        std::uint64_t value = NumberValue(at, n);
        if (!Fits32(value)) return 0;
        *fields[f] = static_cast<std::int32_t>(value);
        lengths[f] = n;
        at += n + 1;
    }
    Guess(lengths);
    return static_cast<std::size_t>(at - p);
}

}  // namespace netchart
