#include "nettotals/report.h"

#include <algorithm>
#include <cstdio>

#include "common/html.h"
#include "common/layout.h"

namespace nettotals {

using namespace counting;

namespace {

std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string Row(std::string label, const Bytes& bytes) {
    return label + Padded(HumanBytes(bytes.received), 12) + Padded(HumanBytes(bytes.sent), 12) +
           Padded(HumanBytes(bytes.Total()), 12) + "\n";
}

std::string JsonPeriod(const char* key, const Period& period) {
    return std::string("{\"") + key + "\": \"" + IsoDay(period.first) +
           "\", \"received\": " + std::to_string(period.second.received) +
           ", \"sent\": " + std::to_string(period.second.sent) +
           ", \"total\": " + std::to_string(period.second.Total()) + "}";
}

std::string JsonList(const char* key, const std::vector<Period>& periods) {
    std::string text;
    for (std::size_t i = 0; i < periods.size(); ++i)
        text += (i == 0 ? "\n    " : ",\n    ") + JsonPeriod(key, periods[i]);
    return "[" + text + (periods.empty() ? "]" : "\n  ]");
}

// The status page's look (statuspage/template/index.htm): phone width, a
// dark scheme when the reader's system asks for one, no script.
constexpr const char* kHtmlHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"color-scheme\" content=\"light dark\">\n"
    "<style>\n"
    "body { font-family: sans-serif; margin: 1em 2em; color: #222; background: #f4f6f8; }\n"
    "h1 { margin: 0.2em 0; }\n"
    "h2 { font-size: 1.2em; margin: 1.5em 0 0.5em; }\n"
    "table { border-collapse: collapse; margin-bottom: 1em; }\n"
    "th, td { text-align: left; vertical-align: top; padding: 0.2em 1em 0.2em 0; }\n"
    "th { color: #2f6ea8; font-weight: normal; }\n"
    "td, th, p { overflow-wrap: anywhere; }\n"
    "td + td, th + th { text-align: right; }\n"
    "a { color: #2f6ea8; }\n"
    "@media (max-width: 40em) { body { margin: 0.5em; } th, td { padding-right: 0.6em; } }\n"
    "@media (prefers-color-scheme: dark) {\n"
    "  body { color: #dde3e8; background: #14181c; }\n"
    "  th, a { color: #8cbce8; }\n"
    "}\n"
    "</style>\n";

std::string HtmlCell(const char* tag, const std::string& text) {
    return std::string("<") + tag + ">" + common::Escaped(text) + "</" + tag + ">";
}

std::string HtmlTable(const char* first, const std::vector<Period>& periods) {
    std::string text = "<table>\n<tr>" + HtmlCell("th", first) + HtmlCell("th", "received") +
                       HtmlCell("th", "sent") + HtmlCell("th", "total") + "</tr>\n";
    for (const Period& p : periods)
        text += "<tr>" + HtmlCell("td", IsoDay(p.first)) +
                HtmlCell("td", HumanBytes(p.second.received)) +
                HtmlCell("td", HumanBytes(p.second.sent)) +
                HtmlCell("td", HumanBytes(p.second.Total())) + "</tr>\n";
    return text + "</table>\n";
}

}  // namespace

Report MakeReport(const DayTotals& totals, Number now, const common::Settings& settings, int days,
                  int months) {
    Report report;
    report.interface = settings.interface;
    report.month_start = settings.month_start;
    report.quota = settings.quota;
    Calendar calendar(settings.days_utc);
    const Day today = calendar.DayAt(now);
    Day day = today;
    for (int i = 0; i < days && day != 0; ++i, day = Calendar::Previous(day)) {
        auto it = totals.find(day);
        report.days.emplace_back(day, it == totals.end() ? Bytes{} : it->second);
    }
    std::reverse(report.days.begin(), report.days.end());
    report.month = today == 0 ? 0 : BillingMonthOf(today, settings.month_start);
    report.month_end = report.month == 0 ? 0 : NextBillingMonth(report.month);
    Day month = report.month;
    for (int i = 0; i < months && month != 0; ++i, month = PreviousBillingMonth(month))
        report.months.emplace_back(month, BytesOfDays(totals, month, NextBillingMonth(month)));
    std::reverse(report.months.begin(), report.months.end());
    if (report.month != 0) {
        report.so_far = BytesOfDays(totals, report.month, report.month_end);
        const Number start = calendar.Start(report.month);
        report.estimate = Estimate(report.so_far.Total(), logs::Difference(now, start),
                                   logs::Difference(calendar.Start(report.month_end), start));
    }
    std::vector<Period> all(totals.begin(), totals.end());
    const auto busier = [](const Period& a, const Period& b) {
        return a.second.Total() != b.second.Total() ? a.second.Total() > b.second.Total()
                                                    : a.first < b.first;
    };
    const std::size_t kept = std::min<std::size_t>(all.size(), kBusiestDays);
    std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kept), all.end(),
                      busier);
    report.busiest.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kept));
    return report;
}

std::string ReportText(const Report& r) {
    const std::string head = Padded("received", 12) + Padded("sent", 12) + Padded("total", 12) + "\n";
    std::string text = "Traffic of " + r.interface + ", the last " + std::to_string(r.days.size()) +
                       " days\n" + Padded("", 10) + head;
    for (const Period& p : r.days)
        text += Row(IsoDay(p.first), p.second);
    text += "\nBilling months from day " + std::to_string(r.month_start) + ", the last " +
            std::to_string(r.months.size()) + "\n" + Padded("", 10) + head;
    for (const Period& p : r.months)
        text += Row(IsoDay(p.first), p.second);
    if (r.month != 0) {
        text += "\nThis month, " + IsoDay(r.month) + " to " + IsoDay(r.month_end) + ": " +
                HumanBytes(r.so_far.Total()) + " so far, " + HumanBytes(r.estimate) +
                " by its end at this rate\n";
        if (r.quota)
            text += "Quota: " + Percent(r.so_far.Total(), *r.quota) + " of " +
                    HumanBytes(static_cast<std::uint64_t>(*r.quota)) + " used, " +
                    Percent(r.estimate, *r.quota) + " by the month's end at this rate\n";
    }
    text += "\nThe busiest days\n" + Padded("", 10) + head;
    for (const Period& p : r.busiest)
        text += Row(IsoDay(p.first), p.second);
    return text;
}

std::string ReportJson(const Report& r) {
    std::string text = "{\n  \"interface\": \"" + r.interface + "\",\n  \"month_start\": " +
                       std::to_string(r.month_start) + ",\n  \"days\": " + JsonList("day", r.days) +
                       ",\n  \"months\": " + JsonList("month", r.months) + ",\n";
    if (r.month != 0)
        text += "  \"this_month\": {\"from\": \"" + IsoDay(r.month) + "\", \"to\": \"" +
                IsoDay(r.month_end) + "\", \"received\": " + std::to_string(r.so_far.received) +
                ", \"sent\": " + std::to_string(r.so_far.sent) +
                ", \"total\": " + std::to_string(r.so_far.Total()) +
                ", \"estimate\": " + std::to_string(r.estimate) + "},\n";
    text += "  \"quota\": " + (r.quota ? std::to_string(*r.quota) : std::string("null")) + ",\n";
    text += "  \"busiest\": " + JsonList("day", r.busiest) + "\n}\n";
    return text;
}

std::string ReportHtml(const Report& r) {
    const std::string title = "Traffic of " + r.interface + " by day and month";
    std::string text = kHtmlHead + HtmlCell("title", title) + "\n</head>\n<body>\n" +
                       HtmlCell("h1", title) + "\n<p><a href=\"" +
                       common::Escaped(common::layout::kPage) + "\">The status page</a></p>\n";
    if (r.month != 0) {
        text += HtmlCell("h2", "This month, " + IsoDay(r.month) + " to " + IsoDay(r.month_end)) +
                "\n" +
                HtmlCell("p", HumanBytes(r.so_far.Total()) + " so far, " + HumanBytes(r.estimate) +
                                  " by its end at this rate.") +
                "\n";
        if (r.quota)
            text += HtmlCell("p", "Quota: " + Percent(r.so_far.Total(), *r.quota) + " of " +
                                      HumanBytes(static_cast<std::uint64_t>(*r.quota)) +
                                      " used, " + Percent(r.estimate, *r.quota) +
                                      " by the month's end at this rate.") +
                    "\n";
    }
    text += HtmlCell("h2", "The last " + std::to_string(r.days.size()) + " days") + "\n" +
            HtmlTable("day", r.days);
    text += HtmlCell("h2", "Billing months from day " + std::to_string(r.month_start) +
                               ", the last " + std::to_string(r.months.size())) +
            "\n" + HtmlTable("from", r.months);
    text += HtmlCell("h2", "The busiest days") + "\n" + HtmlTable("day", r.busiest);
    return text + "</body>\n</html>\n";
}

}  // namespace nettotals
