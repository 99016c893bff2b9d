#include "statuspage/collected.h"

#include <cstdio>
#include <limits>

#include "common/digits.h"
#include "common/file.h"
#include "common/linereader.h"
#include "common/replace.h"
#include "statuspage/alerts.h"
#include "statuspage/freshness.h"
#include "statuspage/glance.h"
#include "statuspage/paths.h"
#include "statuspage/probes.h"

namespace statuspage {

std::string RealText(double value) {
    // The largest finite double has 309 digits before the point, so with sign, point and three
    // decimals it needs 314 characters and is not cut.
    char text[512];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

namespace {

// The gathered values as the 64 lines of the collected-values file: the
// eleven probed values, then the five of the page's freshness, after them so
// that those keep their lines, then the sixteen of the glance; last, when
// the settings have problems, those, so that no other record moves with them.
std::string CollectedText() {
    const Glance& g = AtAGlance;
    const std::string lines[] = {
        "SETIRUNNING,1",   SetiState,
        "SETIPROG,1",      RealText(SetiProgress),
        "SETIUNITS,1",     std::to_string(SetiUnits),
        "NETTRAN,1",       NetLine,
        "UPTIME,1",        UptimeText,
        "UPTIMETOTAL,1",   RealText(UptimeTotal),
        "UPTIMEIDLE,1",    RealText(UptimeIdle),
        "TEMPERATURE1,1",  std::to_string(Temperature1),
        "TEMPERATURE2,1",  std::to_string(Temperature2),
        "TEMPERATURE3,1",  std::to_string(Temperature3),
        "CPURPM,1",        std::to_string(CpuRpm),
        "UPDATED,1",       UpdatedText,
        "HOSTNAME,1",      HostName,
        "NETAGE,1",        std::to_string(NetAge),
        "TEMPAGE,1",       std::to_string(TempAge),
        "FRESHNESS,1",     Freshness,
        "LINKSTATE,1",     g.link,
        "NETRXRATE,1",     g.receive_rate,
        "NETTXRATE,1",     g.send_rate,
        "TODAYRX,1",       g.today_received,
        "TODAYTX,1",       g.today_sent,
        "MONTHFROM,1",     g.month_from,
        "MONTHRX,1",       g.month_received,
        "MONTHTX,1",       g.month_sent,
        "MONTHESTIMATE,1", g.month_estimate,
        "QUOTAUSED,1",     g.quota_used,
        "NET1PEAK,1",      g.net1_peak,
        "NET1PEAKAT,1",    g.net1_peak_at,
        "NET2PEAK,1",      g.net2_peak,
        "NET2PEAKAT,1",    g.net2_peak_at,
        "TEMPHIGH,1",      g.temp_high,
        "TEMPLAST,1",      g.temp_last,
    };
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    // The settings' problems after them, only when there are some: without
    // them the file is as it always was.
    if (!SettingsProblems.empty()) text += "SETTINGS,1\n" + SettingsProblems + '\n';
    // mxalert's conditions that hold, last, only when some do.
    if (!Alerts.empty()) text += "ALERTS,1\n" + Alerts + '\n';
    return text;
}

// The file WriteCollected wrote, which LoadCollected reads back: the name in
// /tmp may have been taken by another user, or replaced by another run.
common::File OwnCollected;

}  // namespace

void WriteCollected() {
    common::ReplacementFile file(paths::kCollected);
    file.file().WriteAll(CollectedText());
    OwnCollected = file.PutInPlaceAndReadBack();
}

PChain LoadCollected(const std::string& file_name) {
    common::File file = file_name == paths::kCollected && OwnCollected.fd() >= 0
                            ? std::move(OwnCollected)
                            : common::File::OpenRead(file_name);
    common::LineReader reader(file);
    PChain list = nullptr;
    while (!reader.OnlyBlanksLeft()) {
        std::string_view header = reader.ReadLine();
        PChain node = new TChain;
        std::size_t comma = header.find(',');
        if (comma != std::string_view::npos) {
            node->Key = header.substr(0, comma);
            header.remove_prefix(comma + 1);
        }
        // A count that is no 16-bit whole number becomes 0, and a record with a zero or negative
        // count takes no value lines, so the next line is read as a header. Without a comma the
        // whole line is the count: "5" gives an empty key and five values.
        node->Count = static_cast<std::int16_t>(
            common::WholeInteger(header, std::numeric_limits<std::int16_t>::min(),
                                 std::numeric_limits<std::int16_t>::max())
                .value_or(0));
        // Prepending puts later records first, so for a duplicate key FindValues returns the
        // values of the last one in the file.
        node->Next = list;
        list = node;
        PDataStr* tail = &node->Values;
        for (int i = 0; i < node->Count; ++i) {
            *tail = new TDataStr{std::string(reader.ReadLine()), nullptr};
            tail = &(*tail)->Next;
        }
    }
    file.Close();
    return list;
}

PDataStr FindValues(PChain list, std::string_view key) {
    for (; list; list = list->Next) {
        if (list->Key == key) return list->Values;
    }
    return nullptr;
}

// Returns a copy, which stays valid after FreeChain; a missing key and an empty first value look
// the same here.
std::string GetValue(PChain list, std::string_view key) {
    PDataStr values = FindValues(list, key);
    return values ? values->Text : std::string();
}

void FreeChain(PChain list) {
    while (list) {
        // Both links must be read out before the node that holds them is deleted.
        PChain next = list->Next;
        PDataStr values = list->Values;
        delete list;
        while (values) {
            PDataStr next_value = values->Next;
            delete values;
            values = next_value;
        }
        list = next;
    }
}

}  // namespace statuspage
