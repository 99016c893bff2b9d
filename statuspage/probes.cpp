#include "statuspage/probes.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "common/command.h"
#include "common/digits.h"
#include "common/fail.h"
#include "common/file.h"
#include "common/linereader.h"
#include "common/netreport.h"
#include "common/settings.h"
#include "common/shortstring.h"
#include "common/toolreport.h"
#include "statuspage/paths.h"

namespace statuspage {

std::string SetiState;
double SetiProgress = 0;
std::int32_t SetiUnits = 0;
std::string NetLine;
std::string UptimeText;
double UptimeTotal = 0;
double UptimeIdle = 0;
std::int64_t Temperature1 = -1;
std::int64_t Temperature2 = -1;
std::int64_t Temperature3 = -1;
std::int64_t CpuRpm = -1;
std::string Interface;
std::string SettingsProblems;
common::Settings OwnerSettings;

using common::FindLines;
using common::FirstNumber;
using common::Holding;
using common::LineTest;
using common::SkipBlanksAndTabs;
using common::WholeInteger;
using common::WholeReal;

namespace {

std::string_view TrimBlanks(std::string_view s) {
    s = SkipBlanksAndTabs(s);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// What follows the first "=" of the line; the whole line without one.
std::string_view AfterEquals(std::string_view line) {
    std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? line : line.substr(eq + 1);
}

// The first line of the file that `wanted` accepts; empty when none is.
std::string FindLineWhere(const std::string& path,
                          const std::function<bool(std::string_view)>& wanted) {
    common::File file = common::File::OpenRead(path);
    // One test gives exactly one result, so element 0 exists even when no line matched; it is then
    // empty.
    return FindLines(file, {wanted})[0];
}

}  // namespace

std::string FindLine(const std::string& path, std::string_view key) {
    return FindLineWhere(path, Holding(key));
}

std::string TwoDigits(std::int64_t n) {
    std::string digits = std::to_string(n);
    return n < 10 ? "0" + digits : digits;
}

// Splits off seconds, minutes and hours by repeated division. 93784 leaves 4 seconds and 1563
// minutes, then 3 minutes and 26 hours, then 2 hours and 1 day: "01d 02h 03m 04s."
std::string FormatUptime(double seconds) {
    // Halves go to the even neighbour under the default rounding mode.
    double rounded = std::nearbyint(seconds);
    std::int64_t t = 0;
    // Zero, negative and NaN input stays at 0, and huge input is capped, because converting a
    // double beyond the integer's range is undefined.
    if (rounded > 0) t = rounded < 1e15 ? static_cast<std::int64_t>(rounded) : 1000000000000000;
    std::string secs = TwoDigits(t % 60);
    t /= 60;
    std::string text = TwoDigits(t % 60) + "m " + secs + "s.";
    t /= 60;
    // Hours appear only from the first full hour and days from the first full day, so 59 seconds
    // gives "00m 59s."
    if (t > 0) {
        text = TwoDigits(t % 24) + "h " + text;
        t /= 24;
        if (t > 0) text = TwoDigits(t) + "d " + text;
    }
    return common::ShortString(text);
}

namespace {

bool ProcessRunning(std::string_view name) {
    common::File capture = common::CaptureCommand("ps -A", paths::kProcessCapture);
    return common::ListsProcess(capture, name);
}

void ProbeSeti() {
    // Both files must exist before FindLine opens them; if one is missing, the state is STOPPED
    // even while the process runs.
    if (ProcessRunning("setiathome") && common::FileExists(paths::kSetiState) &&
        common::FileExists(paths::kSetiUserInfo)) {
        SetiState = "RUNNING";
        std::string prog = FindLine(paths::kSetiState, "prog");
        // The file holds a fraction and the page a percentage: "prog=0.25" becomes 25. Text that
        // is not a number counts as 0.
        SetiProgress = WholeReal(AfterEquals(prog)).value_or(0) * 100;
        std::string results = FindLine(paths::kSetiUserInfo, "nresults");
        // The limits passed in are those of the 32-bit target, so the cast cannot change the
        // value.
        SetiUnits = static_cast<std::int32_t>(WholeInteger(AfterEquals(results),
                                                           std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max())
                                                  .value_or(0));
    } else {
        SetiState = "STOPPED";
        SetiProgress = 0;
        SetiUnits = 0;
    }
}

void ProbeNet() {
    // One pass over the run's own capture: the receive and transmit counts
    // of the page's line come from the same report.
    namespace netreport = common::netreport;
    auto packet_line = [](std::string_view label) -> LineTest {
        return [label](std::string_view line) { return netreport::IsPacketLine(line, label); };
    };
    common::File capture = common::CaptureCommand(common::TrafficCommand(Interface), paths::kNetCapture);
    std::vector<std::string> lines =
        FindLines(capture, {Holding("RX bytes"), packet_line(netreport::kRxPackets),
                            packet_line(netreport::kTxPackets)});
    NetLine = lines[0];
    if (!NetLine.empty()) return;
    // Today's net-tools: the two packet lines that carry the byte counts.
    const std::string& rx = lines[1];
    const std::string& tx = lines[2];
    if (rx.empty()) return;
    NetLine = std::string(TrimBlanks(rx));
    if (!tx.empty()) NetLine = common::ShortString(NetLine + "  " + std::string(TrimBlanks(tx)));
}

void ProbeUptime() {
    common::File file = common::File::OpenRead(paths::kUptime);
    common::LineReader reader(file);
    std::string_view line = reader.ReadLine();
    // Two numbers separated by blanks; whatever follows them is not read.
    double* fields[] = {&UptimeTotal, &UptimeIdle};
    // The order of the array is the order in the file: total first, idle second.
    for (double* field : fields) {
        line = SkipBlanksAndTabs(line);
        std::size_t end = line.find_first_of(" \t");
        std::optional<double> value = WholeReal(line.substr(0, end));
        if (!value) common::IoFail(EIO, "read number from", paths::kUptime);
        *field = *value;
        // The rest starts at the blank, which the next round skips. If no blank followed the
        // number, nothing is left for the next field.
        line = end == std::string_view::npos ? std::string_view() : line.substr(end);
    }
    file.Close();
    UptimeText = FormatUptime(UptimeTotal);
}

void ReadSensorsCapture(common::File& capture) {
    const common::SensorsReport report = common::ScanSensorsReport(capture);
    Temperature1 = report.cpu;
    Temperature2 = report.board;
    Temperature3 = report.temp3;
    CpuRpm = report.fan;
}

void ProbeSensors() {
    common::File capture =
        common::CaptureCommand(common::ShellWord(paths::kSensors), paths::kSensorsCapture);
    ReadSensorsCapture(capture);
}

}  // namespace

void ReadSensorsCapture(const std::string& path) {
    common::File capture = common::File::OpenRead(path);
    ReadSensorsCapture(capture);
}

void ReadSettings() {
    std::vector<common::SettingsProblem> problems;
    OwnerSettings = common::LoadSettings(paths::kSettings, &problems);
    Interface = OwnerSettings.interface;
    SettingsProblems.clear();
    for (const common::SettingsProblem& p : problems) {
        if (!SettingsProblems.empty()) SettingsProblems += "; ";
        SettingsProblems += p.text;
    }
}

// No probe reads a value that another one sets.
void CollectStatus() {
    ProbeSeti();
    ProbeNet();
    ProbeUptime();
    ProbeSensors();
}

}  // namespace statuspage
