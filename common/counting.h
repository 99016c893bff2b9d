#pragma once

#include <cstdint>
#include <ctime>
#include <limits>
#include <map>
#include <string>

#include "common/logs/traffic.h"

// The traffic of the log's lines, counted exactly and booked to the days on
// which it was seen.
namespace counting {

using logs::Number;

struct Bytes {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;

    std::uint64_t Total() const;
    // Sums stop at the largest count rather than wrap: no log can reach it.
    void Add(const Bytes& more);

    friend bool operator==(const Bytes&, const Bytes&) = default;
};

// What the link can carry, bytes a second each way.
struct Link {
    Number receive;
    Number transmit;
};

// The bytes between successive good lines (both counters 0 or more): the
// later counter less the earlier, or the later counter itself when it is
// smaller (the counters restarted). Lines with a failed reading in between
// change nothing, except that a difference across them larger than the link
// could carry in the time between the good lines is taken as a restart too.
class Counter {
  public:
    explicit Counter(Link link) : link_(link) {}

    // The next accepted line in log order: the bytes it adds, none for the
    // first good line and for a failed reading.
    Bytes Take(const logs::TrafficSample& sample);

  private:
    Bytes TakeOdd(const logs::TrafficSample& sample);

    friend class Tally;
    Link link_;
    bool have_good_ = false;
    bool failed_since_ = false;
    logs::TrafficSample last_{};
};

// A calendar day, as year * 10000 + month * 100 + day: in order, and
// readable as it stands.
using Day = std::int32_t;

constexpr Day MakeDay(int year, int month, int day) { return year * 10000 + month * 100 + day; }
constexpr int YearOf(Day d) { return d / 10000; }
constexpr int MonthOf(Day d) { return d / 100 % 100; }
constexpr int DayOf(Day d) { return d % 100; }

// Days in the run's time zone (TZ, /etc/localtime), or in UTC.
class Calendar {
  public:
    explicit Calendar(bool utc) : utc_(utc) {}

    // The day that holds the moment; 0 outside the years 1 to 9999.
    Day DayAt(Number stamp) { return from_ <= stamp && stamp < to_ ? day_ : Find(stamp); }
    // The day last found, and its moments [From, To): none before the
    // first.
    Day Found() const { return day_; }
    Number From() const { return from_; }
    Number To() const { return to_; }
    // The moment the day starts, at 00:00 (or the first moment after, where
    // the clocks skip midnight).
    Number Start(Day day) const;
    // The day after, and before.
    static Day Next(Day day);
    static Day Previous(Day day);

  private:
    Day Find(Number stamp);
    Number End(Day day, Number from) const;

    bool utc_;
    // The day last found and the moments it spans, [from, to): lines come
    // a minute apart, so nearly every one falls in the day before it.
    Day day_ = 0;
    Number from_ = 1;
    Number to_ = 0;
};

// The billing month starting on day `start` (1 to 28) that holds the day:
// the day of the month it starts, which runs to that day of the next.
Day BillingMonthOf(Day day, int start);
Day NextBillingMonth(Day month);
Day PreviousBillingMonth(Day month);

// The bytes `so_far` of a billing month `length` seconds long, `elapsed`
// seconds into it, at the same rate over the whole month; the bytes as they
// are when no time has passed yet.
std::uint64_t Estimate(std::uint64_t so_far, Number elapsed, Number length);

// "2026-03-29".
std::string IsoDay(Day day);
// "2027-01-02 13:05 CET" in the run's time zone, or "... UTC"; empty where
// the C library cannot place the moment.
std::string MinuteText(Number moment, bool utc);

// The bytes of every day that saw any.
using DayTotals = std::map<Day, Bytes>;

// Adds each line's bytes to the day of its stamp.
class Tally {
  public:
    Tally(Link link, bool utc) : counter_(link), calendar_(utc) {}

    void Take(const logs::TrafficSample& sample);
    // The same for lines that all have both counters 0 or more, in log
    // order: the usual run of a log, taken with the sums of the day in hand.
    void TakeGood(const logs::TrafficSample* samples, std::size_t count);
    const DayTotals& Days() const { return days_; }

  private:
    void Book(Day day, const Bytes& bytes);

    Counter counter_;
    Calendar calendar_;
    DayTotals days_;
    // The entry of the day last booked to.
    Day current_day_ = 0;
    Bytes* current_ = nullptr;
};

// Inline, as the loop over a log's lines spends most of its time in these:
// nearly every line follows a good one and falls in the day before it.
inline Bytes Counter::Take(const logs::TrafficSample& sample) {
    if (sample.RxBytes < 0 || sample.TxBytes < 0 || !have_good_ || failed_since_) [[unlikely]]
        return TakeOdd(sample);
    // Both counters are 0 or more, so no difference overflows; a smaller
    // counter restarted.
    auto counted = [](Number before, Number now) {
        return static_cast<std::uint64_t>(now < before ? now : now - before);
    };
    const Bytes bytes{counted(last_.RxBytes, sample.RxBytes), counted(last_.TxBytes, sample.TxBytes)};
    // Field by field: a copy of the whole would load the sample as one
    // block just after its fields were stored apart, which stalls.
    last_.Stamp = sample.Stamp;
    last_.RxBytes = sample.RxBytes;
    last_.TxBytes = sample.TxBytes;
    return bytes;
}

inline void Bytes::Add(const Bytes& more) {
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    if (__builtin_add_overflow(received, more.received, &received)) received = kMost;
    if (__builtin_add_overflow(sent, more.sent, &sent)) sent = kMost;
}

inline void Tally::Take(const logs::TrafficSample& sample) {
    const Bytes bytes = counter_.Take(sample);
    if (bytes == Bytes{}) return;
    const Day day = calendar_.DayAt(sample.Stamp);
    if (day == current_day_ && day != 0) [[likely]]
        current_->Add(bytes);
    else
        Book(day, bytes);
}

}  // namespace counting

namespace counting {

// The bytes of the days from `from` up to, not including, `to`.
inline Bytes BytesOfDays(const DayTotals& totals, Day from, Day to) {
    Bytes sum;
    for (auto it = totals.lower_bound(from); it != totals.end() && it->first < to; ++it)
        sum.Add(it->second);
    return sum;
}

// The days' bytes of the whole log at `path`, read forward. A last line
// without its end is left out, as it may still be being written.
DayTotals CountLog(const std::string& path, Link link, bool utc);

}  // namespace counting
