#include "netchart/columns.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "netchart/chart.h"
#include "tests/netchart/chart_state.h"

namespace {

using namespace netchart;

struct LimitCase {
    std::int64_t count, cap, limited;
};

TEST(LimitTraffic, CapsAndCountsStillOrFallingCountersAsOneByte) {
    const LimitCase cases[] = {
        {5, 10, 5}, {10, 10, 10},   {11, 10, 10}, {1, 10, 1},
        {0, 10, 1}, {-4900, 10, 1}, {-1, 10, 1},  {2147483647, 60000000, 60000000},
        {INT64_MAX, 60000000, 60000000}, {INT64_MIN, 60000000, 1}, {4294967296, 900000000, 900000000},
    };
    for (const LimitCase& c : cases) {
        std::int64_t v = c.count;
        LimitTraffic(v, c.cap);
        EXPECT_EQ(v, c.limited) << c.count << " capped at " << c.cap;
    }
}

constexpr std::int32_t kNow = 1797940800;

// Every test starts from the state of a fresh run, one-minute columns.
class CountingColumns : public ::testing::Test {
  protected:
    void SetUp() override { chart_state::Reset(); }
};

// The moment column c looks at with columns of s seconds.
std::int32_t Moment(int c, std::int32_t s = 60) {
    return kNow + (c - 600) * s;
}

// One sample at each column moment from `from` to `to`, the counters rising
// by rx and tx a column.
std::vector<TrafficSample> Steady(int from, int to, std::int32_t rx, std::int32_t tx,
                                  std::int32_t s = 60) {
    std::vector<TrafficSample> v;
    for (int c = from; c <= to; ++c)
        v.push_back({Moment(c, s), (c + 10) * rx, (c + 10) * tx});
    return v;
}

TEST_F(CountingColumns, CountsTheBytesOfEachColumnsSpan) {
    chart_state::UseSamples(Steady(-1, 599, 6000, 600));
    CountTrafficColumns(kNow);
    EXPECT_EQ(TrafficColumnSeconds, 60);
    for (int c = 0; c < kColumns; ++c) {
        EXPECT_EQ(ColumnMarks[c], ColumnMark::Value) << c;
        EXPECT_EQ(ColumnTraffic[c].Receive, 6000) << c;
        EXPECT_EQ(ColumnTraffic[c].Transmit, 600) << c;
    }
}

struct ColumnCase {
    const char* what;
    int minutes;
    std::vector<TrafficSample> samples;
    int column;
    std::int32_t rx, tx;
};

TEST_F(CountingColumns, CountsOneColumnBetweenItsTwoLookups) {
    const std::int32_t q = 900;
    const ColumnCase cases[] = {
        {"capped by one-minute columns",
         1,
         {{Moment(299), 0, 0}, {Moment(300), 60'000'001, 7'680'001}},
         300,
         60'000'000,
         7'680'000},
        {"capped by quarter-hour columns",
         15,
         {{Moment(299, q), 0, 0}, {Moment(300, q), 2'000'000'000, 200'000'000}},
         300,
         900'000'000,
         900 * 128'000},
        {"both lookups find the first sample",
         15,
         {{Moment(299, q), 0, 0}, {Moment(300, q), 2'000'000'000, 200'000'000}},
         299,
         1,
         1},
        {"the last column looks one and two widths back",
         1,
         {{kNow - 120, 1000, 100}, {kNow - 60, 5000, 300}, {kNow, 9, 9}},
         599,
         4000,
         200},
        {"both lookups find kNow - 120",
         1,
         {{kNow - 120, 1000, 100}, {kNow - 60, 5000, 300}, {kNow, 9, 9}},
         598,
         1,
         1},
        {"a counter drop counts one byte",
         1,
         {{Moment(9), 5000, 500}, {Moment(10), 100, 500}},
         10,
         1,
         1},
    };
    for (const ColumnCase& c : cases) {
        chart_state::Reset(c.minutes);
        chart_state::UseSamples(c.samples);
        CountTrafficColumns(kNow);
        EXPECT_EQ(TrafficColumnSeconds, 60 * c.minutes) << c.what;
        EXPECT_EQ(ColumnMarks[c.column], ColumnMark::Value) << c.what;
        EXPECT_EQ(ColumnTraffic[c.column].Receive, c.rx) << c.what;
        EXPECT_EQ(ColumnTraffic[c.column].Transmit, c.tx) << c.what;
    }
}

TEST_F(CountingColumns, MarksColumnsWithoutAValue) {
    std::vector<TrafficSample> log = Steady(-1, 99, 6000, 600);
    // Columns 100 to 199 have no sample near; from 200 on the sampler runs again.
    std::vector<TrafficSample> later = Steady(200, 299, 6000, 600);
    log.insert(log.end(), later.begin(), later.end());
    // The link is down from 300 to 349; the counters restart below their old values.
    for (int c = 300; c < 350; ++c)
        log.push_back({Moment(c), -1, -1});
    std::vector<TrafficSample> again = Steady(350, 599, 60, 6);
    log.insert(log.end(), again.begin(), again.end());
    chart_state::UseSamples(log);
    CountTrafficColumns(kNow);

    auto expect = [](int from, int to, ColumnMark mark, std::int32_t rx, std::int32_t tx) {
        for (int c = from; c <= to; ++c) {
            EXPECT_EQ(ColumnMarks[c], mark) << c;
            EXPECT_EQ(ColumnTraffic[c].Receive, rx) << c;
            EXPECT_EQ(ColumnTraffic[c].Transmit, tx) << c;
        }
    };
    expect(0, 99, ColumnMark::Value, 6000, 600);
    expect(100, 100, ColumnMark::Value, 1, 1);  // finds 99 both times: no change
    expect(101, 198, ColumnMark::NoData, -1, -1);
    expect(199, 199, ColumnMark::Value, 0, 0);  // finds 200, and nothing a minute back
    expect(200, 200, ColumnMark::Value, 1, 1);  // finds 200 both times
    expect(201, 299, ColumnMark::Value, 6000, 600);
    expect(300, 349, ColumnMark::LinkDown, -1, -1);
    expect(350, 350, ColumnMark::Value, 0, 0);  // the sample a minute back is a failed one
    expect(351, 599, ColumnMark::Value, 60, 6);

    // Counting draws nothing; the bands then go over the bottom 20 rows of
    // each column by its mark.
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < 120; ++r)
            ASSERT_EQ(TrafficChart[c][r], 0u) << c << ',' << r;
    DrawTrafficBands();
    for (int r = 0; r < 120; ++r) {
        EXPECT_EQ(TrafficChart[150][r], r >= 100 ? 0x7F6047u : 0u) << r;
        EXPECT_EQ(TrafficChart[320][r], r >= 100 ? 0x19337Fu : 0u) << r;
        EXPECT_EQ(TrafficChart[350][r], 0u) << r;
    }
}

TEST_F(CountingColumns, TheFirstColumnAfterAStretchWithoutSamplesCountsNothing) {
    std::vector<TrafficSample> log = {{Moment(0) - 3000, 1, 1}};
    std::vector<TrafficSample> later = Steady(400, 599, 6000, 600);
    log.insert(log.end(), later.begin(), later.end());
    chart_state::UseSamples(log);
    CountTrafficColumns(kNow);
    EXPECT_EQ(ColumnMarks[398], ColumnMark::NoData);
    EXPECT_EQ(ColumnMarks[399], ColumnMark::Value);
    EXPECT_EQ(ColumnTraffic[399].Receive, 0);
    EXPECT_EQ(ColumnTraffic[399].Transmit, 0);
    EXPECT_EQ(TrafficChart[399][110], 0u);  // no band
}

struct ExtremeCountCase {
    int minutes;
    std::int64_t rx_before, tx_before, rx_now, tx_now;
    std::int64_t receive, transmit;  // what the column counts
};

// Accepted counters at the ends of 32 and of 64 bits: a difference beyond
// 64 bits is taken to the nearest end and capped as any other (a fall counts
// 1 byte); a cap beyond 32 bits (36-minute columns) holds. -5 and the rest
// are no failed reading: only -1 marks one.
TEST_F(CountingColumns, CountersAtTheEndsOf32And64BitsAreCapped) {
    constexpr std::int64_t kMax64 = INT64_MAX;
    constexpr std::int64_t kMin64 = INT64_MIN;
    constexpr std::int64_t k2To32 = std::int64_t{1} << 32;
    constexpr std::int32_t kMax = 2147483647;
    constexpr std::int32_t kMin = -2147483647 - 1;
    const ExtremeCountCase cases[] = {
        {1, -5, 0, kMax, 0, 60'000'000, 1}, {1, kMin, kMin, kMax, kMax, 60'000'000, 7'680'000},
        {1, kMax, kMax, kMin, kMin, 1, 1},  {1, 0, kMin, 5000, 0, 5000, 7'680'000},
        {1, kMin, 0, kMin + 7, 0, 7, 1},    {15, kMin, kMin, kMax, kMax, 900'000'000, 115'200'000},
        {15, kMax, 0, kMin, 0, 1, 1},
        {1, kMin64, kMin64, kMax64, kMax64, 60'000'000, 7'680'000},
        {1, kMax64, kMax64, kMin64, kMin64, 1, 1},
        {1, kMax64 - 5000, 0, kMax64, kMax64, 5000, 7'680'000},
        {1, k2To32, k2To32 * 4, k2To32 + 5000, k2To32 * 4 + 700, 5000, 700},
        {36, 0, 0, 3'000'000'000, 10'000'000'000, 2'160'000'000, 276'480'000},
    };
    for (const ExtremeCountCase& c : cases) {
        const std::int32_t s = c.minutes * 60;
        chart_state::Reset(c.minutes);
        chart_state::UseSamples(
            {{Moment(9, s), c.rx_before, c.tx_before}, {Moment(10, s), c.rx_now, c.tx_now}});
        CountTrafficColumns(kNow);
        EXPECT_EQ(ColumnMarks[10], ColumnMark::Value);
        EXPECT_EQ(ColumnTraffic[10].Receive, c.receive)
            << c.rx_before << " then " << c.rx_now << ", " << c.minutes << "-minute columns";
        EXPECT_EQ(ColumnTraffic[10].Transmit, c.transmit)
            << c.tx_before << " then " << c.tx_now << ", " << c.minutes << "-minute columns";
    }
}

// What is still held to 32 bits: the column width, which no log line
// changes; past it the run ends (EOVERFLOW). A cap past 32 bits holds.
TEST_F(CountingColumns, AWidthBeyond32BitsEndsTheRunACapBeyondThemHolds) {
    chart_state::UseSamples(Steady(-1, 599, 6000, 600));
    EXPECT_EXIT(SetTrafficColumnMinutes(35'791'395),  // 2,147,483,700 seconds
                ::testing::ExitedWithCode(EOVERFLOW), "");
    SetTrafficColumnMinutes(36);  // 2,160 seconds of 1,000,000 bytes
    EXPECT_EQ(TrafficColumnSeconds, 2160);
    CountTrafficColumns(kNow);
    SetTrafficColumnMinutes(15);
    CountTrafficColumns(kNow);
    EXPECT_EQ(TrafficColumnSeconds, 900);
}

TEST_F(CountingColumns, ThePeakIsTheLargestCountAndAtLeastOne) {
    for (ColumnPair& p : ColumnTraffic)
        p = {-1, -1};
    EXPECT_EQ(FindPeakTraffic(), 1);
    for (ColumnPair& p : ColumnTraffic)
        p = {0, 0};
    EXPECT_EQ(FindPeakTraffic(), 1);
    ColumnTraffic[17] = {5, 900};
    ColumnTraffic[400] = {700, 3};
    EXPECT_EQ(FindPeakTraffic(), 900);
}

struct ScaleCase {
    std::int32_t peak, count, height;
};

TEST(ScaleTrafficColumns, ScalesToTheTopRowWithHalvesToEven) {
    const ScaleCase cases[] = {
        {2, 1, 60},   // 59.5 up to the even 60
        {238, 5, 2},  // 2.5 down to the even 2
        {238, 1, 0},  // 0.5 down to 0
        {238, 3, 2},  // 1.5 up to 2
        {1000, 1000, 119},  {1000, 0, 0},    {1000, -1, -1},
        {60'000'000, 1, 0}, {1000, 500, 60}, {1000, 10, 1},
    };
    for (const ScaleCase& c : cases) {
        PeakTraffic = c.peak;
        ColumnTraffic[0] = {c.count, c.count};
        ScaleTrafficColumns();
        EXPECT_EQ(ColumnTraffic[0].Receive, c.height) << c.count << " of " << c.peak;
        EXPECT_EQ(ColumnTraffic[0].Transmit, c.height) << c.count << " of " << c.peak;
    }
}

}  // namespace
