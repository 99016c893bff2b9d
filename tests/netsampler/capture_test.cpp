#include "netsampler/capture.h"

#include <gtest/gtest.h>

#include <string>

#include "common/file.h"
#include "common/logs/traffic.h"
#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {

using netsampler::TrafficReading;

const char kHead[] =
    "ppp0      Link encap:Point-to-Point Protocol  \n"
    "          inet addr:10.0.0.1  P-t-P:10.0.0.2  Mask:255.255.255.255\n"
    "          UP POINTOPOINT RUNNING NOARP MULTICAST  MTU:1492  Metric:1\n";

// Puts the given line fourth, after the three lines of kHead, since a label on the first line is
// not counted.
std::string Report(const std::string& bytes_line) {
    return kHead + bytes_line + "\n";
}

struct CaptureCase {
    const char* what;
    std::string capture;
    std::int64_t rx, tx;
};

// The last two rows pin the 255-character line limit. With 240 blanks, the nine characters of "RX
// bytes:" end at 249, so six digits remain and 1234567890 reads as 123456. With 250 blanks only
// "RX by" fits, so no label is found.
const CaptureCase kCaptures[] = {
    {"usual report", Report("          RX bytes:123456789 (117.7 MiB)  TX bytes:9876543 (9.4 MiB)"),
     123456789, 9876543},
    {"empty capture", "", -1, -1},
    {"only a first line", "ppp0 RX bytes:5 TX bytes:6\n", -1, -1},
    {"label on the first line only", "RX bytes:5 TX bytes:6\nnothing\nhere\n", -1, -1},
    {"failure marker first", "ppp0: error fetching interface\nRX bytes:5 TX bytes:6\n", -1, -1},
    {"failure marker later is no failure", "ppp0\nerror fetching\nRX bytes:5 TX bytes:6\n", 5, 6},
    {"no label anywhere", kHead, -1, -1},
    {"label on the last line without an end", "ppp0\nRX bytes:77 TX bytes:88", 77, 88},
    {"first of two label lines", "ppp0\nRX bytes:1 TX bytes:2\nRX bytes:3 TX bytes:4\n", 1, 2},
    {"CR line ends", "ppp0\rx\r\nRX bytes:9 TX bytes:8\r", 9, 8},
    {"no transmit label", "ppp0\nRX bytes:42 (42 B)\n", 42, 0},
    {"transmit label before the receive one", "ppp0\nTX bytes:7 RX bytes:3\n", 3, 7},
    {"label beyond the 255-character cut", "ppp0\n" + std::string(250, ' ') + "RX bytes:5\n", -1,
     -1},
    {"digits cut at 255 characters", "ppp0\n" + std::string(240, ' ') + "RX bytes:1234567890\n",
     123456, 0},
};

// net-tools 2.10 prints no "RX bytes" label; the byte counts stand on the
// packet lines.
const char kTodayHead[] =
    "ppp0: flags=4305<UP,POINTOPOINT,RUNNING,NOARP,MULTICAST>  mtu 1492\n"
    "        inet 10.64.0.2  netmask 255.255.255.255  destination 10.64.0.1\n"
    "        ppp  txqueuelen 3  (Point-to-Point Protocol)\n";
const char kTodayRx[] = "        RX packets 1146  bytes 1636488 (1.5 MiB)\n";
const char kTodayRxErrors[] = "        RX errors 0  dropped 0  overruns 0  frame 0\n";
const char kTodayTx[] = "        TX packets 1153  bytes 1639992 (1.5 MiB)\n";
const char kTodayTxErrors[] =
    "        TX errors 0  dropped 0 overruns 0  carrier 0  collisions 0\n";

// Takes the counts as text so that rows can pass an empty run, leading zeros or numbers too large
// for any integer type.
std::string Today(const std::string& rx_bytes, const std::string& tx_bytes) {
    return std::string(kTodayHead) + "        RX packets 1146  bytes " + rx_bytes + " (1.5 MiB)\n" +
           kTodayRxErrors + "        TX packets 1153  bytes " + tx_bytes + " (1.5 MiB)\n" +
           kTodayTxErrors;
}

const CaptureCase kTodayCaptures[] = {
    {"today's report", Today("1636488", "1639992"), 1636488, 1639992},
    {"receive line only", std::string(kTodayHead) + kTodayRx + kTodayRxErrors, 1636488, 0},
    {"transmit line only", std::string(kTodayHead) + kTodayTx + kTodayTxErrors, -1, -1},
    {"largest counter", Today("2147483647", "0"), 2147483647, 0},
    // Whole, as the kernel counts them; past 2^63 - 1 as a counter without digits.
    {"2^31", Today("2147483648", "2147483649"), 2147483648, 2147483649},
    {"3000000000", Today("3000000000", "4294967295"), 3000000000, 4294967295},
    {"2^32 and past", Today("4294967296", "123456789012"), 4294967296, 123456789012},
    {"2^63 - 1", Today("9223372036854775807", "0009223372036854775807"), INT64_MAX, INT64_MAX},
    {"2^63", Today("9223372036854775808", "18446744073709551615"), 0, 0},
    {"30-digit run", Today("123456789012345678901234567890", "000000000000000000000000000042"), 0,
     42},
    {"leading zeros and an empty run", Today("007", ""), 7, 0},
    {"the first of each kind", Today("5", "6") + kTodayRx + kTodayTx, 5, 6},
    {"old packet line has no byte count",
     "ppp0      Link encap:Point-to-Point Protocol\n"
     "          RX packets:10455 errors:0 dropped:0 overruns:0 frame:0\n"
     "          TX packets:10450 errors:0 dropped:0 overruns:0 carrier:0\n",
     -1, -1},
    {"\"bytes\" before the label does not count", "ppp0\nbytes 5 RX packets 7\n", -1, -1},
    {"\"bytes\" needs its blank", "ppp0\nRX packets 7  bytes:5\n", -1, -1},
    {"the old label decides when both are there",
     std::string(kTodayHead) + kTodayRx + "          RX bytes:11 (11 B)  TX bytes:22 (22 B)\n" +
         kTodayTx,
     11, 22},
    {"the old label decides even after the new lines",
     Today("1636488", "1639992") + "RX bytes:0 TX bytes:2147483648\n", 0, 2147483648},
    {"failure marker first", "ppp0: error fetching interface information\n" + Today("5", "6"), -1,
     -1},
    {"packet lines on the first line only", "RX packets 1  bytes 5 TX packets 1  bytes 6\n", -1,
     -1},
};

void ExpectReadings(const CaptureCase* begin, const CaptureCase* end) {
    for (const CaptureCase* c = begin; c != end; ++c) {
        TempDir dir;
        sandbox::WriteFile(dir / "mxntmp", c->capture);
        common::File capture = common::File::OpenRead(dir / "mxntmp");
        TrafficReading r = netsampler::ReadTrafficCapture(capture);
        EXPECT_EQ(r.RxBytes, c->rx) << c->what;
        EXPECT_EQ(r.TxBytes, c->tx) << c->what;
    }
}

TEST(ReadTrafficCapture, FindsTheCountersAsIfconfigReportsThem) {
    ExpectReadings(std::begin(kCaptures), std::end(kCaptures));
}

TEST(ReadTrafficCapture, ReadsTodaysLayoutWhenTheOldLabelIsMissing) {
    ExpectReadings(std::begin(kTodayCaptures), std::end(kTodayCaptures));
}

TEST(ReadTrafficCapture, AMissingCaptureEndsTheRunBeforeAnythingElse) {
    TempDir dir;
    auto read = [&] {
        common::File capture = common::File::OpenRead(dir / "mxntmp");
        netsampler::ReadTrafficCapture(capture);
    };
    EXPECT_EXIT(read(), ::testing::ExitedWithCode(ENOENT), "");
}

struct CounterCase {
    const char* line;
    std::int64_t value;
};

const CounterCase kCounters[] = {
    {"RX bytes:123", 123},
    {"RX bytes 123", 123},
    {"RX bytes123", 23},  // the character after the label is skipped whatever it is
    {"RX bytes: 123", 0},
    {"RX bytes:x123", 0},
    {"RX bytes:", 0},
    {"RX bytes", 0},
    {"RX bytes:12ab34", 12},
    {"RX bytes:2147483647", 2147483647},
    {"RX bytes:2147483648", 2147483648},
    {"RX bytes:4294967295", 4294967295},
    {"RX bytes:9223372036854775807", INT64_MAX},
    {"RX bytes:00009223372036854775807", INT64_MAX},
    {"RX bytes:9223372036854775808", 0},
    {"RX bytes:18446744073709551616", 0},
    {"RX bytes:99999999999999999999", 0},
    {"RX bytes:00123", 123},
    {"RX bytes:0000000000000000000005", 5},
    {"RX bytes:0", 0},
    {"xx RX bytes:8 RX bytes:9", 8},
    {"no label", 0},
};

TEST(CounterAfter, CollectsDigitsNineCharactersAfterTheLabel) {
    for (const CounterCase& c : kCounters) {
        EXPECT_EQ(netsampler::CounterAfter(c.line, "RX bytes"), c.value) << c.line;
    }
}

TEST(TrafficLogLine, WritesShortestDecimalsWithSingleSpaces) {
    // A run without a reading writes the reading's defaults.
    const TrafficReading none;
    EXPECT_EQ(logs::TrafficLogLine(1797940800, 123, 0), "1797940800 123 0");
    EXPECT_EQ(logs::TrafficLogLine(100, none.RxBytes, none.TxBytes), "100 -1 -1");
    EXPECT_EQ(logs::TrafficLogLine(-5, 2147483647, 7), "-5 2147483647 7");
}

}  // namespace
