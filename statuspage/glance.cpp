#include "statuspage/glance.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <vector>

#include "common/counting.h"
#include "common/human.h"
#include "common/logs/columns.h"
#include "common/logs/readback.h"
#include "common/logs/temperature.h"
#include "common/logs/traffic.h"
#include "statuspage/freshness.h"
#include "statuspage/paths.h"
#include "statuspage/probes.h"

// Performance-critical: run `bench/run.sh page` before changing the reading.
namespace statuspage {

Glance AtAGlance;

namespace {

using counting::Bytes;
using counting::Calendar;
using counting::Day;
using logs::Number;
using logs::HasCounts;
using logs::TrafficSample;

std::string Rate(std::uint64_t bytes, Number seconds) {
    return common::HumanBytes(bytes / static_cast<std::uint64_t>(seconds)) + "/s";
}

// "up since" the first line after the newest break (a failed reading, or
// counters that restarted), or "down since" the first of the newest failed
// readings.
std::string LinkState(std::span<const TrafficSample> samples, bool utc) {
    if (samples.empty()) return "";
    std::size_t i = samples.size() - 1;
    const bool up = HasCounts(samples[i]);
    for (; i > 0; --i) {
        const TrafficSample& before = samples[i - 1];
        const TrafficSample& after = samples[i];
        if (up ? !HasCounts(before) || after.RxBytes < before.RxBytes ||
                     after.TxBytes < before.TxBytes
               : HasCounts(before))
            return (up ? "up since " : "down since ") + counting::MinuteText(after.Stamp, utc);
    }
    return (up ? "up since before " : "down since before ") + counting::MinuteText(samples[0].Stamp, utc);
}

// The busiest column of the chart with columns `seconds` wide, as netchart
// forms them: the one whose larger count is largest, the earlier among
// equals.
void BusiestColumn(const std::vector<TrafficSample>& samples, Number now, std::int32_t seconds,
                   const common::Settings& settings, std::string& peak, std::string& at) {
    const auto count = static_cast<std::int32_t>(samples.size());
    const auto stamp_at = [&](std::int32_t i) { return samples[std::size_t(i)].Stamp; };
    const auto down_at = [&](std::int32_t i) { return samples[std::size_t(i)].RxBytes == -1; };
    const auto width = static_cast<std::uint64_t>(seconds);
    std::int64_t most = 0;
    struct {
        std::int64_t rx, tx;
        Number moment;
    } best{};
    for (int c = 0; c < logs::kTrafficColumns; ++c) {
        const Number moment = logs::TrafficColumnEnd(now, c, seconds);
        const std::int32_t i1 = logs::NearestTrafficSample(count, stamp_at, down_at, moment, width);
        if (i1 < 0) continue;
        const std::int32_t i2 =
            logs::NearestTrafficSample(count, stamp_at, down_at, moment - seconds, width);
        if (i2 < 0) continue;
        const TrafficSample& end = samples[std::size_t(i1)];
        const TrafficSample& start = samples[std::size_t(i2)];
        const std::int64_t rx =
            logs::TrafficColumnCount(end.RxBytes, start.RxBytes, settings.link_receive, seconds);
        const std::int64_t tx =
            logs::TrafficColumnCount(end.TxBytes, start.TxBytes, settings.link_transmit, seconds);
        if (std::max(rx, tx) <= most) continue;
        most = std::max(rx, tx);
        best = {rx, tx, moment};
    }
    // Put in words once: the busiest so far changes often on a rising log.
    if (most == 0) return;
    peak = Rate(static_cast<std::uint64_t>(best.rx), seconds) + " received, " +
           Rate(static_cast<std::uint64_t>(best.tx), seconds) + " sent";
    at = counting::MinuteText(best.moment, settings.days_utc);
}

void LookAtTraffic(const std::string& net_log, Number now, const common::Settings& settings,
                   Glance& glance) {
    Calendar calendar(settings.days_utc);
    const Day today = calendar.DayAt(now);
    if (today == 0) return;
    const Day month = counting::BillingMonthOf(today, settings.month_start);
    const Day month_end = counting::NextBillingMonth(month);
    const Number month_start = calendar.Start(month);
    // The longer chart's first column starts 601 columns before now.
    constexpr std::int32_t kLongColumn = 15 * 60;
    const Number chart_start = now - Number{logs::kTrafficColumns + 1} * kLongColumn;
    const Number floor = std::min(month_start, chart_start);
    const std::vector<TrafficSample> samples = logs::TrafficSince(net_log, floor, now);
    if (samples.empty()) return;

    // The reading may have gone past the good line before the floor; the
    // link's state looks back no further, whatever the blocks took in.
    std::size_t first = samples.size();
    while (first > 0 && !(HasCounts(samples[first - 1]) && samples[first - 1].Stamp < floor))
        --first;
    first = first == 0 ? 0 : first - 1;
    glance.link = LinkState(std::span(samples).subspan(first), settings.days_utc);

    const counting::Link link{settings.link_receive, settings.link_transmit};
    counting::Tally tally(link, settings.days_utc);
    for (const TrafficSample& s : samples)
        tally.Take(s);
    const Bytes so_far = counting::BytesOfDays(tally.Days(), month, month_end);
    const auto found = tally.Days().find(today);
    const Bytes today_bytes = found == tally.Days().end() ? Bytes{} : found->second;
    glance.today_received = common::HumanBytes(today_bytes.received);
    glance.today_sent = common::HumanBytes(today_bytes.sent);
    glance.month_from = counting::IsoDay(month);
    glance.month_received = common::HumanBytes(so_far.received);
    glance.month_sent = common::HumanBytes(so_far.sent);
    const std::uint64_t estimate =
        counting::Estimate(so_far.Total(), logs::Difference(now, month_start),
                           logs::Difference(calendar.Start(month_end), month_start));
    glance.month_estimate = common::HumanBytes(estimate);
    if (settings.quota)
        glance.quota_used = common::Percent(so_far.Total(), *settings.quota) + " of " +
                            common::HumanBytes(static_cast<std::uint64_t>(*settings.quota));

    // The two newest good lines, counted by the same rule.
    std::size_t newest = samples.size();
    while (newest > 0 && !HasCounts(samples[newest - 1]))
        --newest;
    std::size_t before = newest == 0 ? 0 : newest - 1;
    while (before > 0 && !HasCounts(samples[before - 1]))
        --before;
    if (newest > 0 && before > 0) {
        counting::Counter counter(link);
        Bytes bytes;
        for (std::size_t i = before - 1; i < newest; ++i)
            bytes = counter.Take(samples[i]);
        const Number seconds =
            logs::Difference(samples[newest - 1].Stamp, samples[before - 1].Stamp);
        if (seconds > 0) {
            glance.receive_rate = Rate(bytes.received, seconds);
            glance.send_rate = Rate(bytes.sent, seconds);
        }
    }

    BusiestColumn(samples, now, 60, settings, glance.net1_peak, glance.net1_peak_at);
    BusiestColumn(samples, now, kLongColumn, settings, glance.net2_peak, glance.net2_peak_at);
}

struct TemperatureLine {
    Number stamp;
    logs::Long3 temps;
};

constexpr const char* kSensorNames[3] = {"CPU", "board", "third sensor"};

std::string Degrees(Number t) {
    return std::to_string(t) + " \u00B0C";
}

void LookAtTemperatures(const std::string& temp_log, Number now, bool utc, Glance& glance) {
    Calendar calendar(utc);
    const Day today = calendar.DayAt(now);
    if (today == 0) return;
    const Number day_start = calendar.Start(today);
    const std::vector<TemperatureLine> lines = logs::ReadBack<TemperatureLine>(
        temp_log, 1440,
        [](const char* at, const char*, std::vector<TemperatureLine>&) { return at; },
        [](std::string_view text, TemperatureLine& line) {
            return logs::CheckLoggedTemperatureLine(text, line.stamp, line.temps[0], line.temps[1],
                                                    line.temps[2]);
        },
        [&](const TemperatureLine& line) { return line.stamp < day_start; });
    Number high = -1;
    Number high_at = 0;
    int high_sensor = 0;
    for (const TemperatureLine& line : lines) {
        if (calendar.DayAt(line.stamp) != today) continue;
        for (int s = 0; s < 3; ++s) {
            if (line.temps[std::size_t(s)] <= high) continue;
            high = line.temps[std::size_t(s)];
            high_at = line.stamp;
            high_sensor = s;
        }
    }
    if (high >= 0)
        glance.temp_high =
            Degrees(high) + " (" + kSensorNames[high_sensor] + ") at " + counting::MinuteText(high_at, utc);
    for (int s = 0; s < 3; ++s) {
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            const Number t = line->temps[std::size_t(s)];
            if (t < 0 || calendar.DayAt(line->stamp) != today) continue;
            if (!glance.temp_last.empty()) glance.temp_last += ", ";
            glance.temp_last += std::string(kSensorNames[s]) + " " + Degrees(t);
            break;
        }
    }
}

}  // namespace

Glance LookAtLogs(const std::string& net_log, const std::string& temp_log, std::int64_t now,
                  const common::Settings& settings) {
    Glance glance;
    LookAtTraffic(net_log, now, settings, glance);
    LookAtTemperatures(temp_log, now, settings.days_utc, glance);
    return glance;
}

void ProbeGlance() {
    AtAGlance = LookAtLogs(paths::kNetLog, paths::kTempLog, ProbedAt, OwnerSettings);
}

}  // namespace statuspage
