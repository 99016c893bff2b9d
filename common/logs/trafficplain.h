#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/digits.h"
#include "common/logs/traffic.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace logs {

// The bytes a plain line may take up, with the look ahead the parser needs.
inline constexpr std::size_t kPlainWindow = 48;

// The quick form of ParseTrafficLine for the lines a sampler writes: three
// unsigned numbers of one to ten digits (or -1 for a counter), single spaces,
// LF; ten digits always fit a Number, so no value is refused. Longer fields
// (a counter past 9,999,999,999) go to ParseTrafficLine. It guesses that a
// line has the field lengths of the one before, which holds for nearly every
// line of a log, and checks the guess eight bytes at a time against masks
// made once for those lengths, with no walk from field to field. Only a guess
// with a ten-digit stamp (every Unix time from 2001 on) is checked that way;
// other lines are walked. It gives the stamp only: the counters are checked
// and left as text, since the chart reads the counters of the few samples it
// looks up again.
//
// Performance-critical: run `bench/run.sh netchart` and the PlainLineParser
// tests before changing it.
// 10 d8 + d9 at d8 + 256 d9, for the last two digits of a stamp.
inline constexpr auto kLastTwo = [] {
    std::array<std::uint8_t, 0x90A> t{};
    for (int d8 = 0; d8 < 10; ++d8)
        for (int d9 = 0; d9 < 10; ++d9)
            t[std::size_t(d8 + 256 * d9)] = std::uint8_t(10 * d8 + d9);
    return t;
}();

class PlainLineParser {
  public:
    PlainLineParser();

    // Reads at most kPlainWindow bytes at `p`. Gives the bytes taken, LF
    // included, with the line's stamp in `stamp`, or 0 when the line has any
    // other form (ParseTrafficLine then judges it), leaving `stamp` alone.
    // Inline, as the loop over a log's lines spends most of its time here.
    std::size_t Parse(const char* p, Number& stamp);

    // Plain lines of the current guess one after another from `p`, each
    // starting before `end`, at most `most` of them: their stamps go to
    // `stamps`, and the count comes back (each takes Size() bytes). It stops
    // at the first line Parse would not take as it stands, which Parse then
    // judges, and at a stamp that `Stamp` may not hold (for a compact
    // table's 32 bits unsigned, any of the last 1,000 below 2^32 and those
    // past it); it never changes the guess. The loop over a log's lines
    // spends most of its time here.
    // Performance-critical: run `bench/run.sh netchart` before changing it.
    template <class Stamp>
    std::size_t ParseRun(const char* p, const char* end, Stamp* stamps, std::size_t most);

    // The bytes of a line of the current guess, LF included.
    std::size_t Size() const { return size_; }
    // The length of field `f` (0 to 2) of the line Parse took last, 2 for
    // a -1: the counters' places, for a reader that wants their values.
    int Length(int f) const { return length_[f]; }

  private:
    static constexpr int kWords = 5;  // the longest plain line is 33 bytes
    static constexpr std::uint64_t kHigh = 0x80 * common::words::kEach;

    std::size_t ParseWalking(const char* p, Number& stamp);
    bool HeadValue(std::uint64_t head, std::uint64_t most);
    void Guess(const int lengths[3]);

    std::uint64_t xor_[kWords];  // takes the expected bytes to 0 (digits to 0-9)
    std::uint64_t add_[kWords];  // lifts any byte above its limit into bit 7
    // Consecutive stamps nearly always share their first seven digits: the
    // digit values of those (in the upper seven bytes) and their part of the
    // stamp, last worked out. All zeros are their own value.
    std::uint64_t head_digits_ = 0;
    std::uint64_t head_value_ = 0;
    // The same head, kept by ParseRun only when no three last digits can
    // take the stamp past 2^32 - 1, what every table holds (so its lines
    // need no test); ~0 for none.
    std::uint64_t safe_head_ = ~std::uint64_t{0};
    std::size_t size_;  // of the whole line, LF included
    bool fifth_word_;   // only a line of three ten-digit numbers reaches it
    int length_[3];
};

inline std::size_t PlainLineParser::Parse(const char* p, Number& stamp) {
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
    if (fifth_word_) [[unlikely]]
        check(4);
    if ((bad & kHigh) != 0) return ParseWalking(p, stamp);
    // The stamp fills the first word and two bytes of the second, already
    // turned into digit values by the check.
    std::uint64_t head = u[0] << 8;
    if (head != head_digits_) [[unlikely]] {
        head_digits_ = head;
        head_value_ = common::words::DigitsValue(head, 8) * 1000;
        safe_head_ = ~std::uint64_t{0};
    }
    stamp = static_cast<Number>(head_value_ + (u[0] >> 56) * 100 + (u[1] & 0xFF) * 10 +
                                ((u[1] >> 8) & 0xFF));
    if (size_ == 0) __builtin_unreachable();  // spares the caller its test
    return size_;
}

inline bool PlainLineParser::HeadValue(std::uint64_t head, std::uint64_t most) {
    if (head != head_digits_) {
        head_digits_ = head;
        head_value_ = common::words::DigitsValue(head, 8) * 1000;
        // The safe head, if any, was the old one: its value is gone now.
        safe_head_ = ~std::uint64_t{0};
    }
    constexpr auto kCompactMost = std::uint64_t{UINT32_MAX};
    const bool compact = head_value_ + 999 <= kCompactMost;
    if (compact) safe_head_ = head;
    return compact || head_value_ + 999 <= most;
}

template <class Stamp>
inline std::size_t PlainLineParser::ParseRun(const char* p, const char* end, Stamp* stamps,
                                             std::size_t most) {
    if constexpr (std::endian::native != std::endian::little) return 0;
    constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<Stamp>::max());
    // The fifth word is left to Parse.
    if (fifth_word_ || most == 0 || p >= end) return 0;
    const std::size_t size = size_;
    const char* const stop =
        static_cast<std::size_t>(end - p) > (most - 1) * size ? p + (most - 1) * size + 1 : end;
    const char* const first = p;
    std::uint64_t head_value = head_value_;
#if defined(__SSE2__) && defined(__x86_64__)
    // The same check as Parse's, sixteen bytes at a time: a byte passes
    // Parse's test exactly when it is at most 0x7F less its addend (9 for a
    // digit, 0 for a separator, 0x7F past the line), and a carry in Parse
    // comes only from a byte already bad. The addend of a stamp of another
    // length fails every line, which no limit does: that guess is left to
    // Parse.
    if (length_[0] != 10) return 0;
    const __m128i xor0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xor_));
    const __m128i xor1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xor_ + 2));
    const __m128i top = _mm_set1_epi8(0x7F);
    const __m128i most0 =
        _mm_sub_epi8(top, _mm_loadu_si128(reinterpret_cast<const __m128i*>(add_)));
    const __m128i most1 =
        _mm_sub_epi8(top, _mm_loadu_si128(reinterpret_cast<const __m128i*>(add_ + 2)));
    const __m128i zero = _mm_setzero_si128();
    for (; p < stop; p += size, ++stamps) {
        const __m128i u0 =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), xor0);
        const __m128i u1 =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), xor1);
        const __m128i over = _mm_or_si128(_mm_subs_epu8(u0, most0), _mm_subs_epu8(u1, most1));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(over, zero)) != 0xFFFF) break;
        const auto w0 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(u0));
        const auto w1 = static_cast<std::uint64_t>(_mm_extract_epi16(u0, 4));
#else
    for (; p < stop; p += size, ++stamps) {
        std::uint64_t u[4];
        std::uint64_t bad = 0;
        for (int k = 0; k < 4; ++k) {
            u[k] = common::words::Load8(p + 8 * k) ^ xor_[k];
            bad |= u[k] | (u[k] + add_[k]);
        }
        if ((bad & kHigh) != 0) break;
        const std::uint64_t w0 = u[0];
        const std::uint64_t w1 = u[1] & 0xFFFF;
#endif
        const std::uint64_t head = w0 << 8;
        if (head != safe_head_) [[unlikely]] {
            if (!HeadValue(head, kMost)) break;
            head_value = head_value_;
        }
        // The last two digits, d8 + 256 d9, by table.
        *stamps = static_cast<Stamp>(head_value + (w0 >> 56) * 100 + kLastTwo[w1]);
    }
    return static_cast<std::size_t>(p - first) / size;
}

// A counter of a line the quick parser took: `length` digits at `at`, or
// -1 (its length is given as 2).
inline Number PlainCounter(const char* at, int length) {
    if (at[0] == '-') return -1;
    return static_cast<Number>(common::words::DigitsValueAt(at, length));
}

// The counters of the line at `line` that `plain` took last, read in place.
inline void PlainCounters(const PlainLineParser& plain, const char* line, TrafficSample& sample) {
    const char* rx = line + plain.Length(0) + 1;
    sample.RxBytes = PlainCounter(rx, plain.Length(1));
    sample.TxBytes = PlainCounter(rx + plain.Length(1) + 1, plain.Length(2));
}

}  // namespace logs
