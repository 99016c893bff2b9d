// The exporter against the real Prometheus tools from Debian: promtool's
// lint of the textfile, the node exporter's textfile collector serving it,
// and a backfill of the history read back from the blocks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/layout.h"
#include "tests/support/loopback.h"
#include "tests/support/sandbox.h"
#include "tests/support/skip.h"
#include "tests/support/tempdir.h"

namespace {
namespace fs = std::filesystem;

const std::string kTrafficLog = std::string(common::layout::kTrafficLog);
const std::string kTemperatureLog = std::string(common::layout::kTemperatureLog);
const char* const kPromtool = "/usr/bin/promtool";
const char* const kNodeExporter = "/usr/bin/prometheus-node-exporter";

bool Have(const char* tool) {
    return ::access(tool, X_OK) == 0;
}

struct Shell {
    int status = -1;
    std::string out;  // standard output and standard error
};

// Bounded: a tool that hangs is killed after two minutes and fails the test.
Shell RunShell(const std::string& command) {
    Shell r;
    FILE* p = ::popen(("timeout 120 " + command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

sandbox::RunResult Export(std::vector<std::string> args) {
    sandbox::RunOptions options;
    options.args = std::move(args);
    return sandbox::Run(sandbox::Program("mxexport"), options);
}

struct LogCase {
    const char* what;
    const char* traffic;                   // nullptr: no log
    const char* temperature;               // nullptr: no log
    std::map<std::string, double> served;  // what a scrape shows of ours
};

const std::string kRx = "moxbrel_ppp_receive_bytes_total";
const std::string kTx = "moxbrel_ppp_transmit_bytes_total";
const std::string kUp = "moxbrel_ppp_up";
const std::string kCpu = "moxbrel_temperature_celsius{sensor=\"cpu\"}";
const std::string kBoard = "moxbrel_temperature_celsius{sensor=\"board\"}";
const std::string kTemp3 = "moxbrel_temperature_celsius{sensor=\"temp3\"}";
const std::string kLastTraffic = "moxbrel_last_sample_timestamp_seconds{log=\"traffic\"}";
const std::string kLastTemp = "moxbrel_last_sample_timestamp_seconds{log=\"temperature\"}";

const LogCase kLogCases[] = {
    {"counts",
     "1700000000 100 200\n1700000060 2147483647 0\n",
     "1700000000 45 32 40\n1700000060 46 33 41\n",
     {{kRx, 2147483647},
      {kTx, 0},
      {kUp, 1},
      {kCpu, 46},
      {kBoard, 33},
      {kTemp3, 41},
      {kLastTraffic, 1700000060},
      {kLastTemp, 1700000060}}},
    {"-1 lines",
     "1700000000 100 200\n1700000060 -1 -1\n",
     "1700000000 45 32 40\n1700000120 -1 33 -1\n",
     {{kUp, 0}, {kBoard, 33}, {kLastTraffic, 1700000060}, {kLastTemp, 1700000120}}},
    {"every sensor failed",
     "1700000060 5 6\n",
     "1700000060 -1 -1 -1\n",
     {{kRx, 5}, {kTx, 6}, {kUp, 1}, {kLastTraffic, 1700000060}, {kLastTemp, 1700000060}}},
    {"no traffic log",
     nullptr,
     "1700000060 46 33 41\n",
     {{kCpu, 46}, {kBoard, 33}, {kTemp3, 41}, {kLastTemp, 1700000060}}},
    {"no temperature log",
     "1700000060 5 6\n",
     nullptr,
     {{kRx, 5}, {kTx, 6}, {kUp, 1}, {kLastTraffic, 1700000060}}},
    {"neither log", nullptr, nullptr, {}},
};

void LayLogs(const LogCase& c) {
    sandbox::Reset();
    if (c.traffic) sandbox::WriteFile(sandbox::Path(kTrafficLog), c.traffic);
    if (c.temperature) sandbox::WriteFile(sandbox::Path(kTemperatureLog), c.temperature);
}

TEST(Promtool, CheckMetricsAcceptsTheTextfile) {
    MOXBREL_NEED(Have(kPromtool), "promtool is not installed (Debian package prometheus)");
    TempDir dir;
    for (const LogCase& c : kLogCases) {
        LayLogs(c);
        const std::string prom = dir / "moxbrel.prom";
        auto r = Export({"-o", prom});
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.out;
        Shell check = RunShell(std::string(kPromtool) + " check metrics < '" + prom + "'");
        EXPECT_EQ(check.status, 0) << c.what << ":\n" << check.out << sandbox::ReadFile(prom);
        EXPECT_EQ(check.out, "") << c.what;
    }
}

// The body of GET `path` from 127.0.0.1:`port`, or empty when it fails.
std::string HttpGet(int port, const std::string& path) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return "";
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string response;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        std::string request =
            "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nAccept: text/plain\r\n\r\n";
        if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buf[65536];
            for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
                response.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    auto body = response.find("\r\n\r\n");
    if (!response.starts_with("HTTP/1.") || response.find(" 200 ") > 12 ||
        body == std::string::npos)
        return "";
    return response.substr(body + 4);
}

// The node exporter with only the textfile collector, on 127.0.0.1; stopped
// when the test ends.
class NodeExporter {
  public:
    NodeExporter(int port, const std::string& folder) {
        const std::vector<std::string> args = {
            kNodeExporter,
            "--web.listen-address=127.0.0.1:" + std::to_string(port),
            "--collector.disable-defaults",
            "--collector.textfile",
            "--collector.textfile.directory=" + folder,
        };
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            std::freopen("/dev/null", "w", stderr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~NodeExporter() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // False once it has ended (the port was taken after all); it is then
    // reaped, and never signalled.
    bool Running() {
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
        return pid_ > 0;
    }
    NodeExporter(const NodeExporter&) = delete;
    NodeExporter& operator=(const NodeExporter&) = delete;

  private:
    pid_t pid_ = -1;
};

// name{labels} -> value, of every sample line of a text exposition.
std::map<std::string, double> Samples(const std::string& exposition) {
    std::map<std::string, double> samples;
    std::istringstream in(exposition);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        auto space = line.rfind(' ');
        samples[line.substr(0, space)] = std::strtod(line.c_str() + space + 1, nullptr);
    }
    return samples;
}

TEST(NodeExporter, ServesEachExportedValueExactly) {
    MOXBREL_NEED(Have(kNodeExporter),
                 "prometheus-node-exporter is not installed (Debian package "
                 "prometheus-node-exporter)");
    TempDir folder;
    for (const LogCase& c : kLogCases) {
        LayLogs(c);
        auto r = Export({"-o", folder / "moxbrel.prom"});
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string exported = sandbox::ReadFile(folder / "moxbrel.prom");

        std::string scrape;
        int port = -1;
        // A port found free may be taken before the server binds it: then
        // it ends at once, and another port is tried.
        for (int attempt = 0; attempt < 3 && scrape.empty(); ++attempt) {
            port = FreeLoopbackPort();
            ASSERT_GT(port, 0);
            NodeExporter server(port, folder.path());
            // It reads the folder on every scrape; the mtime metric of our
            // file shows that this scrape has read it.
            for (int i = 0; i < 100 && server.Running() &&
                            scrape.find("node_textfile_mtime_seconds{") == std::string::npos;
                 ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                scrape = HttpGet(port, "/metrics");
            }
        }
        ASSERT_NE(scrape.find("node_textfile_mtime_seconds{file="), std::string::npos)
            << c.what << ": no scrape from 127.0.0.1:" << port << "\n"
            << scrape;
        EXPECT_NE(scrape.find("\nnode_textfile_scrape_error 0\n"), std::string::npos)
            << c.what << ":\n"
            << scrape;
        std::map<std::string, double> served;
        for (const auto& [series, value] : Samples(scrape)) {
            if (series.starts_with("moxbrel_")) served[series] = value;
        }
        EXPECT_EQ(served, c.served) << c.what << ":\n" << exported;
    }
}

// A week of both logs, a line about every minute, with what a real week
// brings: gaps, the link down (-1 -1) and a redial (counters from 0 again),
// failed sensor readings, two runs in one second, the clock set back an
// hour, and lines stamped a year ahead and a year behind. Each line says
// whether the history keeps it, by how it was made.
struct WeekLine {
    std::string text;
    bool kept;
};

struct Week {
    std::vector<WeekLine> traffic, temperature;
    // Series as promtool tsdb dump names them -> (stamp in ms, value).
    std::map<std::string, std::vector<std::pair<long long, double>>> want;
};

Week MakeWeek() {
    Week w;
    const std::string rx = "{__name__=\"moxbrel_ppp_receive_bytes_total\"}";
    const std::string tx = "{__name__=\"moxbrel_ppp_transmit_bytes_total\"}";
    const std::string up = "{__name__=\"moxbrel_ppp_up\"}";
    const std::string sensor[] = {"{__name__=\"moxbrel_temperature_celsius\", sensor=\"cpu\"}",
                                  "{__name__=\"moxbrel_temperature_celsius\", sensor=\"board\"}",
                                  "{__name__=\"moxbrel_temperature_celsius\", sensor=\"temp3\"}"};
    const long long start = 1700000000;
    long long counter_rx = 1'000'000, counter_tx = 50'000;
    auto traffic = [&](long long stamp, long long r, long long t, bool kept) {
        w.traffic.push_back(
            {std::to_string(stamp) + " " + std::to_string(r) + " " + std::to_string(t), kept});
        if (!kept) return;
        if (r >= 0) {
            w.want[rx].emplace_back(stamp * 1000, double(r));
            w.want[tx].emplace_back(stamp * 1000, double(t));
        }
        w.want[up].emplace_back(stamp * 1000, r >= 0 ? 1.0 : 0.0);
    };
    auto temperature = [&](long long stamp, const int(&t)[3], bool kept) {
        w.temperature.push_back({std::to_string(stamp) + " " + std::to_string(t[0]) + " " +
                                     std::to_string(t[1]) + " " + std::to_string(t[2]),
                                 kept});
        if (!kept) return;
        for (int k = 0; k < 3; ++k) {
            if (t[k] != -1) w.want[sensor[k]].emplace_back(stamp * 1000, double(t[k]));
        }
    };
    const int minutes = 7 * 24 * 60;
    for (int m = 0; m < minutes; ++m) {
        const long long stamp = start + m * 60LL + (m % 7);  // cron's few seconds late
        if (m >= 1500 && m < 1800) continue;                 // a gap of five hours
        if (m == 6000) {
            // The clock set back an hour for 45 minutes: a shorter run than
            // the hour of lines it repeats, so left out.
            for (int k = 0; k < 45; ++k) {
                traffic(stamp - 3600 + k * 60, counter_rx, counter_tx, false);
                const int t[3] = {50, 30, 40};
                temperature(stamp - 3600 + k * 60, t, false);
            }
        }
        if (m == 4500 || m == 5200) {
            // One line of each log a year off, ahead then behind: it costs
            // its own sample, not those after it.
            const long long off = stamp + (m == 4500 ? 1 : -1) * 365LL * 24 * 3600;
            traffic(off, counter_rx, counter_tx, false);
            const int t[3] = {60, 60, 60};
            temperature(off, t, false);
        }
        if (m >= 3000 && m < 3060) {
            traffic(stamp, -1, -1, true);  // the link down for an hour
        } else {
            if (m == 3060) counter_rx = 0, counter_tx = 0;  // the redial
            counter_rx = (counter_rx + 40'000 + m % 1000) % 2147483648LL;
            counter_tx = (counter_tx + 3'000 + m % 100) % 2147483648LL;
            if (m % 1000 == 17) traffic(stamp, counter_rx - 5, counter_tx - 5, false);
            traffic(stamp, counter_rx, counter_tx, true);  // the later of one stamp wins
        }
        if (m % 500 == 3) w.traffic.push_back({"broken", false});
        int t[3] = {40 + m % 20, 30 + m % 5, 35 + m % 9};
        if (m % 97 == 0) t[0] = -1;
        if (m % 101 == 0) t[1] = -1;
        if (m % 103 == 0) t[2] = -1;
        if (m == 4000) t[0] = t[1] = t[2] = -1;
        if (m % 1000 == 19) {
            const int early[3] = {99, 99, 99};
            temperature(stamp, early, false);
        }
        if (m >= 2500 && m < 2530) continue;  // the temperature log alone pauses
        temperature(stamp, t, true);
    }
    return w;
}

std::string Joined(const std::vector<WeekLine>& lines) {
    std::string text;
    for (const auto& l : lines)
        text += l.text + "\n";
    return text;
}

TEST(Promtool, BackfillOfAWeekGivesBackEveryKeptSample) {
    MOXBREL_NEED(Have(kPromtool), "promtool is not installed (Debian package prometheus)");
    const Week week = MakeWeek();
    sandbox::Reset();
    sandbox::WriteFile(sandbox::Path(kTrafficLog), Joined(week.traffic));
    sandbox::WriteFile(sandbox::Path(kTemperatureLog), Joined(week.temperature));
    TempDir dir;
    const std::string history = dir / "history.om";
    auto r = Export({"--openmetrics", "-o", history});
    ASSERT_EQ(r.status, 0) << r.out;

    // Each series rises in the history itself: the database would drop a
    // sample out of order without a word.
    std::map<std::string, long long> last_stamp;
    std::istringstream om(sandbox::ReadFile(history));
    for (std::string line; std::getline(om, line);) {
        if (line.starts_with("#")) continue;
        auto name_end = line.find(' ');
        auto stamp_at = line.rfind(' ');
        const std::string series = line.substr(0, name_end);
        const long long stamp = std::stoll(line.substr(stamp_at + 1));
        if (last_stamp.count(series)) {
            EXPECT_LT(last_stamp[series], stamp) << line;
        }
        last_stamp[series] = stamp;
    }
    ASSERT_EQ(last_stamp.size(), week.want.size());

    const std::string db = dir / "db";
    Shell create = RunShell(std::string(kPromtool) + " tsdb create-blocks-from openmetrics '" +
                            history + "' '" + db + "'");
    ASSERT_EQ(create.status, 0) << create.out;
    // The dump opens the folder as a database, which wants a write-ahead
    // log folder even when it is empty, as the backfill leaves it.
    fs::create_directories(db + "/wal");
    const std::string dump_file = dir / "dump.txt";
    Shell dump = RunShell(std::string(kPromtool) + " tsdb dump '" + db + "' > '" + dump_file + "'");
    ASSERT_EQ(dump.status, 0) << dump.out;

    std::map<std::string, std::vector<std::pair<long long, double>>> got;
    std::istringstream in(sandbox::ReadFile(dump_file));
    for (std::string line; std::getline(in, line);) {
        // {labels} value stamp_ms
        auto close = line.rfind('}');
        ASSERT_NE(close, std::string::npos) << line;
        std::istringstream rest(line.substr(close + 1));
        double value;
        long long ms;
        ASSERT_TRUE(rest >> value >> ms) << line;
        got[line.substr(0, close + 1)].emplace_back(ms, value);
    }
    for (auto& [series, samples] : got)
        std::sort(samples.begin(), samples.end());
    ASSERT_EQ(got.size(), week.want.size());
    for (const auto& [series, want] : week.want) {
        ASSERT_TRUE(got.count(series)) << series;
        EXPECT_EQ(got[series].size(), want.size()) << series;
        EXPECT_TRUE(got[series] == want) << series;
    }
}

}  // namespace
