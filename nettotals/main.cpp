// nettotals: the traffic of netst.log by day and by billing month, the month
// so far with its estimate and the quota, and the busiest days, as a text
// table, with --json one JSON document or with --html a page beside the
// status page, on standard output or, with -o FILE, put in place of FILE
// once it is complete.
#include <vector>

#include "common/clock.h"
#include "common/fail.h"
#include "common/file.h"
#include "common/output.h"
#include "common/settings.h"
#include "common/start.h"
#include "common/writefully.h"
#include "common/counting.h"
#include "nettotals/paths.h"
#include "nettotals/report.h"
#include "nettotals/request.h"

static std::string Usage();

int main(int argc, char** argv) {
    using namespace nettotals;
    common::StartRun(argc, argv, "nettotals", Usage, paths::kHome, paths::kPanelFiles, paths::kLog,
                     kOptions);
    const common::Parameters parameters(argc, argv, kOptions);
    const Request request = SettleRequest(parameters);
    std::vector<common::SettingsProblem> problems;
    const common::Settings settings = common::LoadSettings(paths::kSettings, &problems);
    // A note: standard error that cannot take it ends nothing.
    for (const common::SettingsProblem& problem : problems)
        if (common::WriteFully(2, problem.text + "\n") != 0) break;
    if (!common::LogExistsOrSayMissing(paths::kLog)) return 1;
    // The log is read whole before the output is opened: a log that cannot
    // be read ends the run with the output file as it was.
    const DayTotals totals =
        counting::CountLog(paths::kLog, {settings.link_receive, settings.link_transmit}, settings.days_utc);
    const Report report =
        MakeReport(totals, common::EpochSeconds(), settings, request.days, request.months);
    common::Output output(parameters.Value(common::kOutputOption.name));
    switch (request.form) {
        case Form::kText:
            output.Write(ReportText(report));
            break;
        case Form::kJson:
            output.Write(ReportJson(report));
            break;
        case Form::kHtml:
            output.Write(ReportHtml(report));
            break;
    }
    output.Commit();
    return 0;
}

static std::string Usage() {
    return "Usage: nettotals [--json | --html] [--days N] [--months N] [-o FILE]\n"
           "Reads the whole traffic log " +
           nettotals::paths::kLog + "\nand the settings " + nettotals::paths::kSettings +
           "\n"
           "and writes the traffic of the last 30 days (--days N) and the last 12\n"
           "billing months (--months N), the month so far with its estimate and the\n"
           "quota used, and the ten busiest days: a text table, with --json one\n"
           "JSON document with exact byte counts, or with --html a page in the look\n"
           "of the status page. Standard output, or with -o FILE a\n"
           "fresh file that replaces FILE once it is complete. Writes a message\n"
           "instead, and ends with exit status 1, when the log is missing.\n"
           "See nettotals(1) and moxbrel(7).\n";
}
