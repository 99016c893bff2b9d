#include "common/counting.h"

#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>

#include "common/digits.h"
#include "common/file.h"
#include "common/linereader.h"
#include "common/logs/trafficplain.h"

namespace counting {
namespace {

constexpr std::uint64_t kMostBytes = std::numeric_limits<std::uint64_t>::max();

// What a link of `rate` bytes a second carries in `seconds`, capped.
Number MostCarried(Number rate, Number seconds) {
    if (rate <= 0 || seconds <= 0) return 0;
    Number most;
    if (__builtin_mul_overflow(rate, seconds, &most)) return std::numeric_limits<Number>::max();
    return most;
}

// Both counters are 0 or more, so the difference cannot overflow.
std::uint64_t Counted(Number before, Number now, std::optional<Number> most) {
    if (now < before) return static_cast<std::uint64_t>(now);
    const Number difference = now - before;
    if (most && difference > *most) return static_cast<std::uint64_t>(now);
    return static_cast<std::uint64_t>(difference);
}

bool Leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && Leap(year) ? 29 : kDays[month - 1];
}

// Years a Day holds, and that every C library's calendar reaches.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

}  // namespace

std::uint64_t Bytes::Total() const {
    std::uint64_t total;
    if (__builtin_add_overflow(received, sent, &total)) return kMostBytes;
    return total;
}

Bytes Counter::TakeOdd(const logs::TrafficSample& sample) {
    if (sample.RxBytes < 0 || sample.TxBytes < 0) {
        failed_since_ = have_good_;
        return {};
    }
    Bytes bytes;
    if (have_good_) {
        std::optional<Number> most_received;
        std::optional<Number> most_sent;
        if (failed_since_) {
            const Number seconds = logs::Difference(sample.Stamp, last_.Stamp);
            most_received = MostCarried(link_.receive, seconds);
            most_sent = MostCarried(link_.transmit, seconds);
        }
        bytes.received = Counted(last_.RxBytes, sample.RxBytes, most_received);
        bytes.sent = Counted(last_.TxBytes, sample.TxBytes, most_sent);
    }
    last_ = sample;
    have_good_ = true;
    failed_since_ = false;
    return bytes;
}

Day Calendar::Find(Number stamp) {
    const std::time_t moment = static_cast<std::time_t>(stamp);
    std::tm fields{};
    if ((utc_ ? ::gmtime_r(&moment, &fields) : ::localtime_r(&moment, &fields)) == nullptr)
        return 0;
    const int year = fields.tm_year + 1900;
    if (year < kFirstYear || year > kLastYear) return 0;
    const Day day = MakeDay(year, fields.tm_mon + 1, fields.tm_mday);
    // The day after the one found last, as a log's lines come: its start is
    // that day's end. Each mktime looks at the zone again (without TZ, a
    // stat of /etc/localtime): one a day spared.
    const Number from = day_ != 0 && day == Next(day_) ? to_ : Start(day);
    const Number to = End(day, from);
    if (from <= stamp && stamp < to) {
        day_ = day;
        from_ = from;
        to_ = to;
    }
    return day;
}

// Where the clocks show a day of 24 hours, the next starts 86,400 seconds
// after `from`: checked with localtime_r, which unlike mktime does not look
// at the zone again (without TZ, mktime stats /etc/localtime each call).
// The second before and the hour after that midnight must show as they do
// where no clock changes near it; anywhere else mktime decides.
Number Calendar::End(Day day, Number from) const {
    const Day next = Next(day);
    if (utc_) return Start(next);
    const Number guess = from + 86400;
    auto shows = [](Number moment, Day d, int hour, int minute, int second) {
        const std::time_t t = static_cast<std::time_t>(moment);
        std::tm f{};
        return ::localtime_r(&t, &f) != nullptr && f.tm_year + 1900 == YearOf(d) &&
               f.tm_mon + 1 == MonthOf(d) && f.tm_mday == DayOf(d) && f.tm_hour == hour &&
               f.tm_min == minute && f.tm_sec == second;
    };
    if (shows(guess - 1, day, 23, 59, 59) && shows(guess, next, 0, 0, 0) &&
        shows(guess + 3600, next, 1, 0, 0))
        return guess;
    return Start(next);
}

Number Calendar::Start(Day day) const {
    std::tm fields{};
    fields.tm_year = YearOf(day) - 1900;
    fields.tm_mon = MonthOf(day) - 1;
    fields.tm_mday = DayOf(day);
    // Whether summer time holds at that midnight is for the C library to
    // find out.
    fields.tm_isdst = -1;
    return static_cast<Number>(utc_ ? ::timegm(&fields) : ::mktime(&fields));
}

Day Calendar::Next(Day day) {
    int year = YearOf(day);
    int month = MonthOf(day);
    int d = DayOf(day) + 1;
    if (d > DaysIn(year, month)) {
        d = 1;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return MakeDay(year, month, d);
}

Day Calendar::Previous(Day day) {
    int year = YearOf(day);
    int month = MonthOf(day);
    int d = DayOf(day) - 1;
    if (d < 1) {
        if (--month < 1) {
            month = 12;
            --year;
        }
        d = DaysIn(year, month);
    }
    return MakeDay(year, month, d);
}

Day BillingMonthOf(Day day, int start) {
    if (DayOf(day) >= start) return MakeDay(YearOf(day), MonthOf(day), start);
    return PreviousBillingMonth(MakeDay(YearOf(day), MonthOf(day), start));
}

Day NextBillingMonth(Day month) {
    if (MonthOf(month) == 12) return MakeDay(YearOf(month) + 1, 1, DayOf(month));
    return month + 100;
}

Day PreviousBillingMonth(Day month) {
    if (MonthOf(month) == 1) return MakeDay(YearOf(month) - 1, 12, DayOf(month));
    return month - 100;
}

std::uint64_t Estimate(std::uint64_t so_far, Number elapsed, Number length) {
    if (elapsed <= 0 || length <= elapsed) return so_far;
    const long double estimate = static_cast<long double>(so_far) * static_cast<long double>(length) /
                                 static_cast<long double>(elapsed);
    if (estimate >= 18446744073709551615.0L) return UINT64_MAX;
    return static_cast<std::uint64_t>(estimate);
}

std::string IsoDay(Day day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", YearOf(day), MonthOf(day), DayOf(day));
    return text;
}

std::string MinuteText(Number moment, bool utc) {
    const auto t = static_cast<std::time_t>(moment);
    std::tm tm{};
    char text[64];
    if ((utc ? ::gmtime_r(&t, &tm) : ::localtime_r(&t, &tm)) == nullptr ||
        std::strftime(text, sizeof text, utc ? "%Y-%m-%d %H:%M UTC" : "%Y-%m-%d %H:%M %Z", &tm) ==
            0)
        return "";
    return text;
}

void Tally::Book(Day day, const Bytes& bytes) {
    // A stamp no calendar places books nowhere.
    if (day == 0) return;
    if (day != current_day_) {
        current_ = &days_[day];
        current_day_ = day;
    }
    current_->Add(bytes);
}

void Tally::TakeGood(const logs::TrafficSample* samples, std::size_t count) {
    // A stretch of lines in the span of the day last booked to, with neither
    // counter falling: its bytes are its last counters less those of the
    // line before it, added once at its end. Any other line ends the stretch
    // and takes the long way. Performance-critical: run bench/run.sh totals
    // before changing it.
    logs::TrafficSample& last = counter_.last_;
    Number from = 1;
    Number to = 0;
    logs::TrafficSample start{};
    auto open_stretch = [&] {
        start = last;
        from = calendar_.From();
        to = calendar_.To();
        // Bytes stay out of the fast path until a line has been booked, and
        // while the day found last is not that one.
        if (!counter_.have_good_ || counter_.failed_since_ || current_ == nullptr ||
            calendar_.Found() != current_day_)
            to = from;
    };
    auto close_stretch = [&] {
        if (current_ != nullptr)
            current_->Add({static_cast<std::uint64_t>(last.RxBytes - start.RxBytes),
                           static_cast<std::uint64_t>(last.TxBytes - start.TxBytes)});
    };
    open_stretch();
    for (std::size_t i = 0; i < count; ++i) {
        const logs::TrafficSample& s = samples[i];
        if (s.RxBytes >= last.RxBytes && s.TxBytes >= last.TxBytes && from <= s.Stamp &&
            s.Stamp < to) [[likely]] {
            last.Stamp = s.Stamp;
            last.RxBytes = s.RxBytes;
            last.TxBytes = s.TxBytes;
            continue;
        }
        close_stretch();
        Take(s);
        open_stretch();
    }
    close_stretch();
}

}  // namespace counting

namespace counting {

DayTotals CountLog(const std::string& path, Link link, bool utc) {
    common::File log = common::File::OpenRead(path);
    common::LineReader lines(log, 1 << 18);
    logs::PlainLineParser plain;
    Tally tally(link, utc);
    logs::TrafficSample sample{};
    // The stamps of a run of usual lines, which the quick parser reads
    // sixteen bytes at a time.
    constexpr std::size_t kRun = 64;
    Number stamps[kRun];
    logs::TrafficSample run_samples[kRun];
    // Performance-critical: run bench/run.sh totals before changing it.
    for (;;) {
        std::size_t taken = 0;
        if (lines.Ensure(logs::kPlainWindow)) {
            // Lines of the field lengths of the one before: the counters
            // stand at the same places in each, and none is -1.
            const char* at = lines.Cursor();
            const char* const end = at + (lines.Available() - logs::kPlainWindow + 1);
            const std::size_t run = plain.ParseRun(at, end, stamps, kRun);
            if (run > 0) {
                const std::size_t size = plain.Size();
                const int rx_length = plain.Length(1);
                const int tx_length = plain.Length(2);
                const std::size_t rx_at = static_cast<std::size_t>(plain.Length(0)) + 1;
                const std::size_t tx_at = rx_at + static_cast<std::size_t>(rx_length) + 1;
                for (std::size_t i = 0; i < run; ++i, at += size) {
                    run_samples[i].Stamp = stamps[i];
                    run_samples[i].RxBytes =
                        static_cast<Number>(common::words::DigitsValueAt(at + rx_at, rx_length));
                    run_samples[i].TxBytes =
                        static_cast<Number>(common::words::DigitsValueAt(at + tx_at, tx_length));
                }
                tally.TakeGood(run_samples, run);
                lines.Skip(run * size);
                continue;
            }
            if ((taken = plain.Parse(lines.Cursor(), sample.Stamp)) > 0) {
                logs::PlainCounters(plain, lines.Cursor(), sample);
                lines.Skip(taken);
                tally.Take(sample);
                continue;
            }
        }
        // Any other line, and the last few, which the quick parser cannot
        // look past.
        if (lines.AtEnd()) break;
        const std::string_view line = lines.ReadLine();
        if (lines.Ended() && logs::ParseTrafficLine(line, sample)) tally.Take(sample);
    }
    return tally.Days();
}

}  // namespace counting
