// mxalert: one message when a condition of the machine starts and one when
// it clears, on standard output (which cron mails) and to the owner's own
// command: each temperature over its limit, the fan stopped, the link down,
// a sampler stopped, the billing month's traffic near its quota, the client
// not running. A condition starts after two runs in a row that see it and
// clears after two that do not; the state between runs is a small file in
// the project folder.
#include <unistd.h>

#include <string>
#include <vector>

#include "common/alertstate.h"
#include "common/clock.h"
#include "common/fail.h"
#include "common/settings.h"
#include "common/start.h"
#include "common/writefully.h"
#include "mxalert/checks.h"
#include "mxalert/conditions.h"
#include "mxalert/lock.h"
#include "mxalert/paths.h"
#include "mxalert/send.h"

static std::string Usage();

int main(int argc, char** argv) {
    using namespace mxalert;
    common::StartRun(argc, argv, "mxalert", Usage, paths::kHome, paths::kPanelFiles, paths::kState);
    std::vector<common::SettingsProblem> problems;
    const common::Settings settings = common::LoadSettings(paths::kSettings, &problems);
    std::string problem_text;
    for (const common::SettingsProblem& problem : problems)
        problem_text += problem.text + "\n";
    const std::int64_t now = common::EpochSeconds();
    // The probes take their time before the lock, which stays short.
    const Readings readings = TakeReadings(settings, now);
    const std::vector<Observation> seen = Judge(settings, readings, now);

    StateLock lock(paths::kLock);
    lock.HoldState();
    common::AlertState state = LoadState();
    // Cron mails what a run writes: a problem goes out when it first shows
    // (or changes), not every minute until it is mended.
    const std::uint64_t said = common::SettingsDigest(problem_text);
    if (said != state.settings_said) {
        // A note: standard error that cannot take it ends nothing.
        static_cast<void>(common::WriteFully(2, problem_text));
        state.settings_said = said;
    }
    const std::vector<std::string> messages = Advance(state, seen, now, settings.days_utc);
    // Kept only for a command: without one, none waits for the next run.
    if (settings.alert_command.empty())
        state.kept.clear();
    else
        Keep(state, messages);
    SaveState(state);
    lock.ReleaseState();
    std::string out;
    for (const std::string& m : messages)
        out += m + "\n";
    common::WriteStdout(out);

    // A run that stayed root (no owner to become) runs nothing of the
    // owner's with root's rights.
    const bool commands = !settings.alert_command.empty() || !settings.alert_heartbeat.empty();
    if (commands && ::geteuid() == 0) {
        static_cast<void>(common::WriteFully(
            2, "mxalert: a run that stays root runs neither alert-command nor alert-heartbeat\n"));
    } else {
        if (!settings.alert_command.empty()) SendKept(lock, settings.alert_command);
        if (!settings.alert_heartbeat.empty()) Beat(lock, settings.alert_heartbeat);
    }
    return messages.empty() ? 0 : 3;
}

static std::string Usage() {
    using namespace mxalert;
    return "Usage: mxalert\n"
           "Reads the newest lines of " +
           paths::kTrafficLog + "\nand " + paths::kTemperatureLog + ", runs " + paths::kSensors +
           "\n(and ps -A with alert-client = yes), reads the settings\n" + paths::kSettings +
           "\nand writes one line when a condition starts (ALERT ...) and one when it\n"
           "clears (CLEARED ...): a temperature over its limit, the CPU fan at 0 rpm,\n"
           "the link down, a sampler stopped, the billing month's traffic at 80, 90\n"
           "and 100 % of the quota, the client not running. A condition starts after\n"
           "two runs that see it and clears after two that do not; the state is kept\n"
           "in " +
           paths::kState +
           ".\n"
           "Each message also goes to alert-command on its standard input;\n"
           "alert-heartbeat runs every run. Exit status 0 when nothing was written,\n"
           "3 when a message was. Parameters other than --help and --version are\n"
           "ignored. See mxalert(1) and moxbrel(7).\n";
}
