#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/digits.h"
#include "netchart/traffic.h"

namespace netchart {

// The bytes a plain line may take up, with the look ahead the parser needs.
inline constexpr std::size_t kPlainWindow = 48;

// The quick form of ParseTrafficLine for the lines a sampler writes: three
// unsigned numbers of one to ten digits, single spaces, LF. It guesses that a
// line has the field lengths of the one before, which holds for nearly every
// line of a log, and checks the guess eight bytes at a time against masks
// made once for those lengths, with no walk from field to field. Only a guess
// with a ten-digit stamp (every Unix time from 2001 on) is checked that way,
// so that the numbers can be read in place without looking before the line;
// other lines are walked.
class PlainLineParser {
  public:
    PlainLineParser();

    // Reads at most kPlainWindow bytes at `p`. Gives the bytes taken, LF
    // included, or 0 when the line has any other form (ParseTrafficLine then
    // judges it). Leaves `sample` alone when it gives 0.
    // Inline, as the loop over a log's lines spends most of its time here.
    std::size_t Parse(const char* p, TrafficSample& sample);

  private:
    static constexpr int kWords = 5;  // the longest plain line is 33 bytes
    static constexpr std::uint64_t kHigh = 0x80 * common::words::kEach;

    static std::uint64_t Load2(const char* p) {
        std::uint16_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    // Eight digit values (0 to 9, most significant lowest, leading zeros for
    // a shorter number) to their number: neighbours pair up, then pairs, then
    // fours, each a multiply that cannot carry from one lane into the next.
    std::uint64_t EightDigits(std::uint64_t v) const {
        v = (v * digit_pairs_) >> 8;
        v = ((v & pair_lanes_) * pair_pairs_) >> 16;
        return ((v & four_lanes_) * four_pairs_) >> 32;
    }
    // Two digit values in the lowest two bytes, the more significant lowest.
    // The multiply leaves their number in the top byte and sends the rest of
    // the product out of the word.
    std::uint64_t TwoDigits(std::uint64_t v) const { return (v * top_pair_) >> 56; }

    std::size_t ParseWalking(const char* p, TrafficSample& sample);
    void Guess(const int lengths[3]);

    std::uint64_t xor_[kWords];  // takes the expected bytes to 0 (digits to 0-9)
    std::uint64_t add_[kWords];  // lifts any byte above its limit into bit 7
    // Of the counters: where the eight bytes ending at the last digit start,
    // which of them are digits of the counter, and which of the two bytes
    // before them are.
    std::ptrdiff_t low_at_[2];
    std::uint64_t low_digits_[2];
    std::uint64_t high_digits_[2];
    // Consecutive stamps nearly always share their first seven digits: the
    // digit values of those (in the upper seven bytes) and their part of the
    // stamp, last worked out. All zeros are their own value.
    std::uint64_t head_digits_ = 0;
    std::uint64_t head_value_ = 0;
    // The factors and masks of the digit arithmetic, read from the object so
    // that each is one operand of its instruction: a compiler makes a chain
    // of shifts and adds of a constant factor, and loads a wide constant
    // into a register again and again.
    std::uint64_t digit_pairs_ = 1 + (10 << 8);
    std::uint64_t pair_lanes_ = 0x00FF00FF00FF00FF;
    std::uint64_t pair_pairs_ = 1 + (100 << 16);
    std::uint64_t four_lanes_ = 0x0000FFFF0000FFFF;
    std::uint64_t four_pairs_ = 1 + (10000ULL << 32);
    std::uint64_t top_pair_ = std::uint64_t{1 + (10 << 8)} << 48;
    std::size_t size_;  // of the whole line, LF included
    bool fifth_word_;   // only a line of three ten-digit numbers reaches it
    int length_[3];
};

inline std::size_t PlainLineParser::Parse(const char* p, TrafficSample& sample) {
    if constexpr (std::endian::native != std::endian::little) return 0;
    // A bad byte sets bit 7 either of its sum or, when the sum wraps, of the
    // byte itself; a carry can only come from a bad byte. Bytes past the line
    // are left as they are, so one of the next line with bit 7 set merely
    // sends this line to the walk.
    std::uint64_t u[kWords];
    std::uint64_t bad = 0;
    auto check = [&](int k) {
        u[k] = common::words::Load8(p + 8 * k) ^ xor_[k];
        bad |= u[k];
        bad |= u[k] + add_[k];
    };
    check(0);
    check(1);
    check(2);
    check(3);
    if (fifth_word_) check(4);
    if ((bad & kHigh) != 0) return ParseWalking(p, sample);
    // The stamp fills the first word and two bytes of the second, already
    // turned into digit values by the check.
    std::uint64_t head = u[0] << 8;
    if (head != head_digits_) [[unlikely]] {
        head_digits_ = head;
        head_value_ = EightDigits(head) * 1000;
    }
    std::uint64_t stamp = head_value_ + (u[0] >> 56) * 100 + TwoDigits(u[1] & 0xFFFF);
    std::uint64_t counters[2];
    for (int c = 0; c < 2; ++c) {
        const char* low = p + low_at_[c];
        counters[c] = EightDigits(common::words::Load8(low) & low_digits_[c]) +
                      TwoDigits(Load2(low - 2) & high_digits_[c]) * 100'000'000;
    }
    if (((stamp | counters[0] | counters[1]) >> 31) != 0) return 0;
    sample.Stamp = static_cast<std::int32_t>(stamp);
    sample.RxBytes = static_cast<std::int32_t>(counters[0]);
    sample.TxBytes = static_cast<std::int32_t>(counters[1]);
    return size_;
}

}  // namespace netchart
