#include "mxalert/checks.h"


#include "common/command.h"
#include "common/counting.h"
#include "common/fail.h"
#include "common/file.h"
#include "common/logs/newest.h"
#include "common/logs/readback.h"
#include "common/logs/temperature.h"
#include "common/logs/traffic.h"
#include "common/toolreport.h"
#include "mxalert/paths.h"

namespace mxalert {
namespace {

using logs::Number;

// The log's lines from its end, newest first, to `take` until it says
// enough; a missing or unreadable log gives none.
template <class Take>
void FromTheEnd(const std::string& path, Take&& take) {
    if (!common::FileExists(path)) return;
    common::File log = common::File::OpenRead(path);
    logs::FindNewestLine(log, take, 1 << 16, logs::BackwardReader::Failure::kStop);
}

void ReadTrafficLog(const common::Settings& settings, Number now, Readings& r) {
    const Number window_start = now - Number{settings.alert_link_down} * 60;
    FromTheEnd(paths::kTrafficLog, [&](std::string_view line) {
        logs::TrafficSample sample{};
        if (!logs::ParseTrafficLine(line, sample)) return false;
        if (!r.traffic_newest) r.traffic_newest = sample.Stamp;
        if (logs::HasCounts(sample)) {
            r.link_up_lately = sample.Stamp >= window_start;
            // The link was up here: it is down since the line after.
            if (!r.link_down_since) r.link_down_since = sample.Stamp;
            return true;
        }
        r.link_down_since = sample.Stamp;
        // Down as far back as the window: nothing older changes the verdict.
        return sample.Stamp < window_start;
    });
}

void ReadTemperatureLog(Readings& r) {
    FromTheEnd(paths::kTemperatureLog, [&](std::string_view line) {
        Number stamp, t1, t2, t3;
        if (!logs::CheckLoggedTemperatureLine(line, stamp, t1, t2, t3)) return false;
        r.temperature_newest = stamp;
        return true;
    });
}

// The billing month's bytes, from the log read back to the month's start
// only: the same cost every minute however old the log.
std::uint64_t MonthBytes(const common::Settings& settings, Number now) {
    counting::Calendar calendar(settings.days_utc);
    const counting::Day month = counting::BillingMonthOf(calendar.DayAt(now), settings.month_start);
    counting::Tally tally({settings.link_receive, settings.link_transmit}, settings.days_utc);
    for (const logs::TrafficSample& sample :
         logs::TrafficSince(paths::kTrafficLog, calendar.Start(month), now))
        tally.Take(sample);
    return counting::BytesOfDays(tally.Days(), month, counting::NextBillingMonth(month)).Total();
}

// Whole percent, rounded down: 99.9 % has not reached 100.
std::string WholePercent(std::uint64_t part, std::int64_t whole) {
    const long double percent = 100.0L * static_cast<long double>(part) / static_cast<long double>(whole);
    return std::to_string(static_cast<unsigned long long>(percent < 1e18L ? percent : 1e18L));
}

}  // namespace

Readings TakeReadings(const common::Settings& settings, std::int64_t now) {
    Readings r;
    common::File sensors =
        common::CaptureCommand(common::ShellWord(paths::kSensors), paths::kSensorsCapture);
    const common::SensorsReport report = common::ScanSensorsReport(sensors);
    r.cpu = report.cpu;
    r.board = report.board;
    r.temp3 = report.temp3;
    r.fan = report.fan;
    if (settings.alert_client) {
        common::File ps = common::CaptureCommand("ps -A", paths::kProcessCapture);
        r.client_running = common::ListsProcess(ps, "setiathome");
    }
    ReadTrafficLog(settings, now, r);
    ReadTemperatureLog(r);
    if (settings.quota) r.month_bytes = MonthBytes(settings, now);
    return r;
}

std::vector<Observation> Judge(const common::Settings& s, const Readings& r, std::int64_t now) {
    std::vector<Observation> seen;
    const struct {
        const char* key;
        const char* name;
        std::int64_t reading;
        int limit;
    } temperatures[] = {
        {"cpu", "cpu temperature", r.cpu, s.alert_cpu},
        {"board", "board temperature", r.board, s.alert_board},
        {"temp3", "temp3 temperature", r.temp3, s.alert_temp3},
    };
    for (const auto& t : temperatures) {
        Observation o{t.key, std::nullopt, std::string(t.name) + " ", std::nullopt};
        if (t.reading >= 0) o.holds = t.reading > t.limit;
        o.text += (t.reading >= 0 ? std::to_string(t.reading) : std::string("?")) +
                  " °C, limit " + std::to_string(t.limit);
        seen.push_back(std::move(o));
    }
    if (s.alert_fan) {
        Observation o{"fan", std::nullopt, "cpu fan " + std::to_string(r.fan) + " rpm", std::nullopt};
        if (r.fan >= 0 && r.cpu >= 0) {
            o.holds = r.fan == 0;
            o.text += " at cpu temperature " + std::to_string(r.cpu) + " °C";
        }
        seen.push_back(std::move(o));
    }
    {
        const Number down_since = r.link_down_since.value_or(now);
        const bool down = !r.link_up_lately && now - down_since >= Number{s.alert_link_down} * 60;
        const Number minutes = r.link_up_lately ? 0 : (now - down_since) / 60;
        seen.push_back({"link", down,
                        "link down " + std::to_string(minutes < 0 ? 0 : minutes) + " min, limit " +
                            std::to_string(s.alert_link_down),
                        down_since});
    }
    const struct {
        const char* key;
        const char* name;
        std::optional<std::int64_t> newest;
    } logs[] = {
        {"traffic-log", "traffic log", r.traffic_newest},
        {"temperature-log", "temperature log", r.temperature_newest},
    };
    for (const auto& l : logs) {
        Observation o{l.key, true, std::string(l.name) + " ", l.newest};
        if (l.newest) {
            o.holds = now - *l.newest > s.alert_stale;
            o.text += "silent " + std::to_string(now - *l.newest) + " s";
        } else {
            o.text += "without a line";
        }
        o.text += ", limit " + std::to_string(s.alert_stale);
        seen.push_back(std::move(o));
    }
    if (s.quota) {
        for (int level : {80, 90, 100}) {
            // bytes >= quota * level / 100, rounded up, without overflow.
            const auto quota = static_cast<std::uint64_t>(*s.quota);
            const auto at = static_cast<std::uint64_t>(level);
            const bool reached = r.month_bytes >= quota / 100 * at + (quota % 100 * at + 99) / 100;
            seen.push_back({"quota-" + std::to_string(level), reached,
                            "billing month " + WholePercent(r.month_bytes, *s.quota) +
                                " % of the quota, limit " + std::to_string(level) + " %",
                            std::nullopt});
        }
    }
    if (s.alert_client && r.client_running)
        seen.push_back({"client", !*r.client_running,
                        *r.client_running ? "client running" : "client not running", std::nullopt});
    return seen;
}

}  // namespace mxalert
