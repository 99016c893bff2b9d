#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/settings.h"
#include "common/counting.h"
#include "common/human.h"

// The totals an owner asks for, from the days' bytes, and their text.
namespace nettotals {

using counting::Bytes;
using counting::Day;
using counting::DayTotals;
using counting::Number;

using Period = std::pair<Day, Bytes>;

struct Report {
    std::string interface;
    int month_start = 1;
    std::vector<Period> days;    // the last days, oldest first, today last
    std::vector<Period> months;  // the last billing months by their first day, this one last
    // This billing month: its bytes so far and the total they come to by
    // its end at the same rate.
    Day month = 0;
    Day month_end = 0;
    Bytes so_far;
    std::uint64_t estimate = 0;
    std::optional<std::int64_t> quota;
    std::vector<Period> busiest;  // most bytes first, the earlier day first among equals
};

inline constexpr int kBusiestDays = 10;

// The report at `now`, of the last `days` days and `months` billing months.
Report MakeReport(const DayTotals& totals, Number now, const common::Settings& settings, int days,
                  int months);

using counting::IsoDay;
using common::HumanBytes;
using common::Percent;

// The text table.
std::string ReportText(const Report& report);
// One JSON document, with exact byte counts.
std::string ReportJson(const Report& report);
// A page in the status page's look, every value escaped, that links the
// status page beside it.
std::string ReportHtml(const Report& report);

}  // namespace nettotals
