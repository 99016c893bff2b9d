#pragma once

#include <cstdint>
#include <string>

#include "common/settings.h"

// What the page answers at a glance, from the ends of both logs: the link's
// state, its newest rates, today's and this billing month's traffic, the
// busiest column of each traffic chart, today's highest temperature and the
// latest of each sensor. Every value is text in words with its unit, times
// in the days' time zone; empty where the logs hold nothing to tell it.
namespace statuspage {

struct Glance {
    std::string link;          // "up since 2027-01-02 08:13 CET", "down since ..."
    std::string receive_rate;  // "1.2 MiB/s": between the two newest good lines
    std::string send_rate;
    std::string today_received;  // "15.3 GiB"
    std::string today_sent;
    std::string month_from;  // "2027-01-01": the billing month's first day
    std::string month_received;
    std::string month_sent;
    std::string month_estimate;  // received plus sent by the month's end at this rate
    std::string quota_used;      // "12.7% of 500.0 GiB"; empty without a quota
    std::string net1_peak;       // "1.2 MiB/s received, 40.0 KiB/s sent"
    std::string net1_peak_at;    // the end of that column: "2027-01-02 11:05 CET"
    std::string net2_peak;
    std::string net2_peak_at;
    std::string temp_high;  // "54 °C (CPU) at 2027-01-02 13:05 CET"
    std::string temp_last;  // "CPU 51 °C, board 38 °C, third sensor 40 °C"
};

// The glance at `now` from the two logs. Never ends the run: a missing,
// odd or unreadable log leaves its values empty. The traffic log is read
// back to the last good line before the billing month's start, or before
// the longer chart's first column when that lies earlier; the temperature
// log back to the day's start.
Glance LookAtLogs(const std::string& net_log, const std::string& temp_log, std::int64_t now,
                  const common::Settings& settings);

// Set by ProbeGlance, at the moment ProbeFreshness read.
extern Glance AtAGlance;
void ProbeGlance();

}  // namespace statuspage
