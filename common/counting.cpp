#include "common/counting.h"

#include <cstdio>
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

using logs::PlainCounter;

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
    const Number from = Start(day);
    const Number to = Start(Next(day));
    if (from <= stamp && stamp < to) {
        day_ = day;
        from_ = from;
        to_ = to;
    }
    return day;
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

void Tally::Book(Day day, const Bytes& bytes) {
    // A stamp no calendar places books nowhere.
    if (day == 0) return;
    if (day != current_day_) {
        current_ = &days_[day];
        current_day_ = day;
    }
    current_->Add(bytes);
}

}  // namespace counting

namespace counting {

DayTotals CountLog(const std::string& path, Link link, bool utc) {
    common::File log = common::File::OpenRead(path);
    common::LineReader lines(log);
    logs::PlainLineParser plain;
    Tally tally(link, utc);
    logs::TrafficSample sample{};
    // Performance-critical: run bench/run.sh totals before changing it.
    for (;;) {
        std::size_t taken = 0;
        if (lines.Ensure(logs::kPlainWindow) &&
            (taken = plain.Parse(lines.Cursor(), sample.Stamp)) > 0) {
            const char* rx = lines.Cursor() + plain.Length(0) + 1;
            const char* tx = rx + plain.Length(1) + 1;
            sample.RxBytes = PlainCounter(rx, plain.Length(1));
            sample.TxBytes = PlainCounter(tx, plain.Length(2));
            lines.Skip(taken);
            tally.Take(sample);
            continue;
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
