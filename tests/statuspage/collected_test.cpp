#include "statuspage/collected.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "statuspage/freshness.h"
#include "statuspage/glance.h"
#include "statuspage/paths.h"
#include "statuspage/probes.h"
#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {
using namespace statuspage;

TEST(RealText, HasExactlyThreeDecimals) {
    EXPECT_EQ(RealText(0), "0.000");
    EXPECT_EQ(RealText(53.1476), "53.148");
    EXPECT_EQ(RealText(0.0004), "0.000");
    EXPECT_EQ(RealText(0.0006), "0.001");
    EXPECT_EQ(RealText(-1.5), "-1.500");
    EXPECT_EQ(RealText(12345678.9), "12345678.900");
}

// The records of a list in list order, as "KEY=value|value".
std::vector<std::string> Records(PChain list) {
    std::vector<std::string> out;
    for (; list; list = list->Next) {
        // The count is the number stored in the record, not the number of values walked, so a
        // header "B,-2" shows as "B#-2=" with nothing behind it.
        std::string r = list->Key + "#" + std::to_string(list->Count) + "=";
        for (PDataStr v = list->Values; v; v = v->Next)
            r += v->Text + (v->Next ? "|" : "");
        out.push_back(r);
    }
    return out;
}

std::vector<std::string> Load(const std::string& content) {
    TempDir dir;
    sandbox::WriteFile(dir / "c", content);
    PChain list = LoadCollected(dir / "c");
    // The texts are copied out before FreeChain, since Records walks the nodes themselves.
    std::vector<std::string> records = Records(list);
    FreeChain(list);
    return records;
}

TEST(LoadCollected, BuildsRecordsLastFirst) {
    // A header is a key, a comma and a count, and that many following lines are values whatever
    // they hold: under "A,3" the line "2,x" is a value. An unusable count becomes 0, so the next
    // line is read as a header again: "K,V,1" gives K with 0, then "x", having no comma, gives a
    // record with an empty key.
    const struct {
        std::string content;
        std::vector<std::string> records;
    } cases[] = {
        {"", {}},
        {"\n \n\t\r\n", {}},
        {"A,1\nx\nB,1\ny\n", {"B#1=y", "A#1=x"}},
        {"A,1\nx\n\n\n", {"A#1=x"}},                      // trailing blank lines skipped
        {"A,1\nx\n\nB,1\ny", {"B#1=y", "#0=", "A#1=x"}},  // a blank line between records
        {"A,3\n1\n2,x\n3\n", {"A#3=1|2,x|3"}},
        {"A,0\nB,-2\nC,1\n\n", {"C#1=", "B#-2=", "A#0="}},
        {"A,5\nx\n", {"A#5=x||||"}},            // past the end: empty values
        {"A,x\nB,1\ny\n", {"B#1=y", "A#0="}},   // count not a number: no values
        {"A,1 \nB,1\ny\n", {"B#1=y", "A#0="}},  // nothing may follow the count
        {"NOCOMMA\nB,1\ny\n", {"B#1=y", "#0="}},
        {"A, 2\nx\ny\n", {"A#2=x|y"}},
        {"K,V,1\nx\n", {"#0=", "K#0="}},           // "V,1" is no count
        {"A,99999\nB,1\ny\n", {"B#1=y", "A#0="}},  // beyond 16 bits
        {"A,1\r\nx\rB,1\ny\r\n", {"B#1=y", "A#1=x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Load(c.content), c.records) << c.content;
}

TEST(GetValue, FindsTheFirstValueOfTheLastRecordOfAKey) {
    TempDir dir;
    sandbox::WriteFile(dir / "c",
                       "UPTIME,1\nold\nUPTIMETOTAL,1\n5.000\nUPTIME,2\nnew\nsecond\nNONE,0\n");
    PChain list = LoadCollected(dir / "c");
    EXPECT_EQ(GetValue(list, "UPTIME"), "new");
    EXPECT_EQ(GetValue(list, "UPTIMETOTAL"), "5.000");
    EXPECT_EQ(GetValue(list, "uptime"), "");
    EXPECT_EQ(GetValue(list, "UPTIM"), "");
    EXPECT_EQ(GetValue(list, "NONE"), "");
    // A record with count 0 has no value nodes, so FindValues gives null while GetValue gives an
    // empty text, the same as for an unknown key.
    EXPECT_EQ(FindValues(list, "NONE"), nullptr);
    FreeChain(list);
    // Null is the empty list, the form a file without records loads as, so reading and freeing
    // must both accept it.
    EXPECT_EQ(GetValue(nullptr, "UPTIME"), "");
    FreeChain(nullptr);
}

TEST(FreeChain, FreesAMillionRecordsWithoutRecursing) {
    TempDir dir;
    {
        // The inner block ends the stream's life and so flushes its buffer; without that the load
        // could miss the last records.
        std::ofstream out(dir / "c");
        for (int i = 0; i < 1000000; ++i)
            out << "K" << i << ",2\na\nb\n";
    }
    PChain list = LoadCollected(dir / "c");
    // K0 is the first record of the file and thus the last of the list, so finding it walks the
    // full million nodes.
    EXPECT_EQ(GetValue(list, "K0"), "a");
    EXPECT_EQ(GetValue(list, "K999999"), "a");
    FreeChain(list);
}

TEST(WriteCollected, ReadsBackEveryValueAsWritten) {
    sandbox::Reset();
    SetiState = "RUNNING";
    SetiProgress = 53.1476;
    SetiUnits = -7;
    NetLine = "";
    UptimeText = "01d 02h 03m 04s.";
    UptimeTotal = 93784.47;
    UptimeIdle = 0.0006;
    Temperature1 = 45;
    Temperature2 = -1;
    Temperature3 = 40;
    CpuRpm = 2700;
    UpdatedText = "2026-12-24 16:48:40 UTC";
    HostName = "moxbrel-host";
    NetAge = 59;
    TempAge = -1;
    Freshness = "stale";
    AtAGlance = {"up since 2026-12-24 09:13 UTC", "1.2 MiB/s", "40.0 KiB/s", "15.3 GiB",
                 "1.0 GiB", "2026-12-01", "120.0 GiB", "8.5 GiB", "150.2 GiB", "",
                 "3.0 MiB/s received, 60.1 KiB/s sent", "2026-12-24 11:05 UTC",
                 "2.5 MiB/s received, 50.0 KiB/s sent", "2026-12-23 20:30 UTC",
                 "54 \u00B0C (CPU) at 2026-12-24 13:05 UTC", "CPU 51 \u00B0C, board 38 \u00B0C"};
    WriteCollected();
    EXPECT_EQ(sandbox::ReadFile(paths::kCollected),
              "SETIRUNNING,1\nRUNNING\nSETIPROG,1\n53.148\nSETIUNITS,1\n-7\nNETTRAN,1\n\n"
              "UPTIME,1\n01d 02h 03m 04s.\nUPTIMETOTAL,1\n93784.470\nUPTIMEIDLE,1\n0.001\n"
              "TEMPERATURE1,1\n45\nTEMPERATURE2,1\n-1\nTEMPERATURE3,1\n40\nCPURPM,1\n2700\n"
              "UPDATED,1\n2026-12-24 16:48:40 UTC\nHOSTNAME,1\nmoxbrel-host\nNETAGE,1\n59\n"
              "TEMPAGE,1\n-1\nFRESHNESS,1\nstale\n"
              "LINKSTATE,1\nup since 2026-12-24 09:13 UTC\nNETRXRATE,1\n1.2 MiB/s\n"
              "NETTXRATE,1\n40.0 KiB/s\nTODAYRX,1\n15.3 GiB\nTODAYTX,1\n1.0 GiB\n"
              "MONTHFROM,1\n2026-12-01\nMONTHRX,1\n120.0 GiB\nMONTHTX,1\n8.5 GiB\n"
              "MONTHESTIMATE,1\n150.2 GiB\nQUOTAUSED,1\n\n"
              "NET1PEAK,1\n3.0 MiB/s received, 60.1 KiB/s sent\nNET1PEAKAT,1\n2026-12-24 11:05 UTC\n"
              "NET2PEAK,1\n2.5 MiB/s received, 50.0 KiB/s sent\nNET2PEAKAT,1\n2026-12-23 20:30 UTC\n"
              "TEMPHIGH,1\n54 \u00B0C (CPU) at 2026-12-24 13:05 UTC\n"
              "TEMPLAST,1\nCPU 51 \u00B0C, board 38 \u00B0C\n");
    PChain list = LoadCollected(paths::kCollected);
    const std::pair<const char*, const char*> expected[] = {
        {"SETIRUNNING", "RUNNING"},
        {"SETIPROG", "53.148"},
        {"SETIUNITS", "-7"},
        {"NETTRAN", ""},
        {"UPTIME", "01d 02h 03m 04s."},
        {"UPTIMETOTAL", "93784.470"},
        {"UPTIMEIDLE", "0.001"},
        {"TEMPERATURE1", "45"},
        {"TEMPERATURE2", "-1"},
        {"TEMPERATURE3", "40"},
        {"CPURPM", "2700"},
        {"UPDATED", "2026-12-24 16:48:40 UTC"},
        {"HOSTNAME", "moxbrel-host"},
        {"NETAGE", "59"},
        {"TEMPAGE", "-1"},
        {"FRESHNESS", "stale"},
        {"LINKSTATE", "up since 2026-12-24 09:13 UTC"},
        {"NETRXRATE", "1.2 MiB/s"},
        {"NETTXRATE", "40.0 KiB/s"},
        {"TODAYRX", "15.3 GiB"},
        {"TODAYTX", "1.0 GiB"},
        {"MONTHFROM", "2026-12-01"},
        {"MONTHRX", "120.0 GiB"},
        {"MONTHTX", "8.5 GiB"},
        {"MONTHESTIMATE", "150.2 GiB"},
        {"QUOTAUSED", ""},
        {"NET1PEAK", "3.0 MiB/s received, 60.1 KiB/s sent"},
        {"NET1PEAKAT", "2026-12-24 11:05 UTC"},
        {"NET2PEAK", "2.5 MiB/s received, 50.0 KiB/s sent"},
        {"NET2PEAKAT", "2026-12-23 20:30 UTC"},
        {"TEMPHIGH", "54 \u00B0C (CPU) at 2026-12-24 13:05 UTC"},
        {"TEMPLAST", "CPU 51 \u00B0C, board 38 \u00B0C"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(GetValue(list, key), value) << key;
    FreeChain(list);
}

}  // namespace
