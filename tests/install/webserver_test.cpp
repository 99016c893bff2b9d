// The shipped nginx site (contrib/nginx/moxbrel) in the real nginx: after a
// sandbox cycle has written the page and the pictures, its /moxbrel/ location,
// pointed at the sandbox's web folder, serves each with its type, and a
// repeated request carrying the validators costs a 304 without a body.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/layout.h"
#include "tests/support/loopback.h"
#include "tests/support/sandbox.h"
#include "tests/support/skip.h"
#include "tests/support/tempdir.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using sandbox::Path;

const char kNginx[] = "/usr/sbin/nginx";
const std::string kWeb = MOXBREL_WEB_DIR;

// The pictures a cycle publishes beside the page, as the shipped crontab
// has them (each chart program puts its own in place with -o), and their
// one format.
const char kPictureType[] = "image/png";
struct Picture {
    const char* file;
    const char* program;
    std::vector<std::string> args;
};
const Picture kPictures[] = {
    {"net1.png", "netchart", {"--png"}},
    {"net2.png", "netchart", {"2", "--png"}},
    {"temp.png", "tempchart", {"--png"}},
};

// One cycle of the panel in the sandbox, as the schedule runs it: each
// sampler, the page, then the three pictures.
void RunCycle() {
    sandbox::Reset();
    long now = static_cast<long>(std::time(nullptr));
    std::string traffic, temperatures;
    for (long t = now - 3600, rx = 0; t < now - 60; t += 60, rx += 700000) {
        traffic +=
            std::to_string(t) + " " + std::to_string(rx) + " " + std::to_string(rx / 9) + "\n";
        temperatures += std::to_string(t) + " 47 33 41\n";
    }
    sandbox::WriteFile(Path(common::layout::kTrafficLog), traffic);
    sandbox::WriteFile(Path(common::layout::kTemperatureLog), temperatures);
    sandbox::FakeTool("ps",
                      "echo '  PID TTY          TIME CMD'; echo ' 4242 ?  01:02:03 setiathome'");
    sandbox::FakeTool("ifconfig",
                      "echo '" MOXBREL_INTERFACE
                      "      Link encap:Point-to-Point Protocol'\n"
                      "echo '          RX bytes:90000000 (85.8 MiB)  TX bytes:9000000 (8.5 MiB)'");
    sandbox::WriteScript(Path("/usr/local/bin/sensors"),
                         "echo 'CPU Temp:   +47.5 C'; echo 'M/B Temp:   +33.0 C';"
                         "echo 'temp3:      +41.0 C'; echo ' CPU Fan:    2721 RPM'");
    const std::string seti{common::layout::kSetiDir};
    sandbox::WriteFile(Path(seti + "state.sah"), "prog=0.417352\n");
    sandbox::WriteFile(Path(seti + "user_info.sah"), "nresults=1312\n");
    sandbox::WriteFile(Path("/proc/uptime"), "383764.87 351012.40\n");
    sandbox::WriteFile(
        Path(std::string(common::layout::kTemplateDir) + std::string(common::layout::kPage)),
        sandbox::ReadFile(MOXBREL_SOURCE_DIR "/statuspage/template/index.htm"));

    for (const char* p : {"netsampler", "tempsampler", "statuspage"})
        ASSERT_EQ(sandbox::Run(sandbox::Program(p)).status, 0) << p;
    for (const Picture& pic : kPictures) {
        sandbox::RunOptions options;
        options.args = pic.args;
        options.args.insert(options.args.end(), {"-o", Path(kWeb + "/" + pic.file)});
        sandbox::RunResult r = sandbox::Run(sandbox::Program(pic.program), options);
        ASSERT_EQ(r.status, 0) << pic.file << ": " << r.out;
        ASSERT_TRUE(sandbox::Exists(Path(kWeb + "/" + pic.file))) << pic.file;
    }
}

// The block of the site that begins with `head`, or "".
std::string Block(const std::string& site, const std::string& head) {
    std::size_t start = site.find(head);
    if (start == std::string::npos) return "";
    std::size_t end = start;
    int depth = 0;
    do {
        end = site.find_first_of("{}", end + 1);
        if (end == std::string::npos) return "";
        depth += site[end] == '{' ? 1 : -1;
    } while (depth > 0);
    return site.substr(start, end + 1 - start);
}

// The shipped site's locations of the panel: /moxbrel/, its folder moved into
// the sandbox, and /moxbrel without its last slash.
std::string PanelLocation() {
    std::string site = sandbox::ReadFile(MOXBREL_SOURCE_DIR "/contrib/nginx/moxbrel");
    std::string location = Block(site, "location /moxbrel/ {");
    std::string bare = Block(site, "location = /moxbrel {");
    if (location.empty()) return "";
    const std::string folder = "alias " + kWeb + "/;";
    std::size_t at = location.find(folder);
    if (at == std::string::npos || location.find(folder, at + 1) != std::string::npos) return "";
    location.replace(at, folder.size(), "alias " + Path(kWeb) + "/;");
    // Where nginx starts to look for links, moved along with the folder.
    const std::string from = "from=" + kWeb + ";";
    if ((at = location.find(from)) != std::string::npos)
        location.replace(at, from.size(), "from=" + Path(kWeb) + ";");
    return bare + "\n" + location;
}

int Connect(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    ::close(s);
    return -1;
}

struct Response {
    int status = -1;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string Header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
};

// One HTTP/1.1 request on a connection of its own, read to its end.
Response Get(int port, const std::string& target, const std::string& extra_headers = "") {
    Response r;
    int s = Connect(port);
    if (s < 0) return r;
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra_headers +
                          "Connection: close\r\n\r\n";
    if (::write(s, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        ::close(s);
        return r;
    }
    std::string raw;
    char buf[65536];
    for (ssize_t n; (n = ::read(s, buf, sizeof buf)) > 0;)
        raw.append(buf, static_cast<size_t>(n));
    ::close(s);

    std::size_t head_end = raw.find("\r\n\r\n");
    if (head_end == std::string::npos || !raw.starts_with("HTTP/1.1 ")) return r;
    r.status = std::stoi(raw.substr(9, 3));
    r.body = raw.substr(head_end + 4);
    for (std::size_t at = raw.find("\r\n") + 2; at < head_end;) {
        std::size_t eol = raw.find("\r\n", at);
        std::string line = raw.substr(at, eol - at);
        std::size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t value = line.find_first_not_of(' ', colon + 1);
        r.headers[name] = value == std::string::npos ? "" : line.substr(value);
        at = eol + 2;
    }
    return r;
}

// Everything but the site comes from here: nginx in the foreground, one
// process, its files in @DIR@, listening on 127.0.0.1 only.
const char kServerConf[] = R"(daemon off;
master_process off;
pid @DIR@/nginx.pid;
error_log @DIR@/error.log;
events { worker_connections 16; }
http {
    # What Debian's nginx.conf gives every site.
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log off;
    client_body_temp_path @DIR@/body;
    proxy_temp_path @DIR@/proxy;
    fastcgi_temp_path @DIR@/fastcgi;
    uwsgi_temp_path @DIR@/uwsgi;
    scgi_temp_path @DIR@/scgi;
    server {
        listen 127.0.0.1:@PORT@;
        @LOCATION@
    }
}
)";

void Fill(std::string& text, const std::string& mark, const std::string& value) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
        text.replace(at, mark.size(), value);
}

// The real nginx on 127.0.0.1 and a free port, in the foreground as a child
// of the test, with its pid file, logs and temporary folders in a folder of
// its own; stopped when the test ends.
class WebServer : public ::testing::Test {
  protected:
    void SetUp() override {
        MOXBREL_NEED(::access(kNginx, X_OK) == 0,
                     "no /usr/sbin/nginx (Debian package nginx-light or nginx)");
        RunCycle();
        if (HasFatalFailure()) return;
        std::string location = PanelLocation();
        ASSERT_NE(location, "") << "no location /moxbrel/ with its alias in contrib/nginx/moxbrel";
        for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt)
            Start(location);
        ASSERT_GT(pid_, 0) << "nginx did not start:\n"
                           << (sandbox::Exists(dir_ / "error.log")
                                   ? sandbox::ReadFile(dir_ / "error.log")
                                   : "");
    }

    void TearDown() override {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status;
        ::waitpid(pid_, &status, 0);
    }

    // Starts nginx on a fresh port; pid_ stays -1 when it ended instead
    // (the port taken meanwhile).
    void Start(const std::string& location) {
        int port = FreeLoopbackPort();
        ASSERT_GT(port, 0);
        std::string temp = dir_.path();
        std::string conf = kServerConf;
        Fill(conf, "@DIR@", temp);
        Fill(conf, "@PORT@", std::to_string(port));
        Fill(conf, "@LOCATION@", location);
        sandbox::WriteFile(dir_ / "nginx.conf", conf);

        std::vector<std::string> args = {
            kNginx, "-p", temp, "-e", temp + "/error.log", "-c", temp + "/nginx.conf"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::string out = dir_ / "nginx.out";
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid;
        int rc = posix_spawn(&pid, kNginx, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(rc, 0) << "cannot start " << kNginx;

        // Ready once it accepts a connection; gone when it could not listen.
        for (int i = 0; i < 1000; ++i) {
            int status;
            if (::waitpid(pid, &status, WNOHANG) == pid) return;
            int s = Connect(port);
            if (s >= 0) {
                ::close(s);
                pid_ = pid;
                port_ = port;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = -1;
};

// The media type of a Content-Type value, without parameters.
std::string MediaType(const std::string& content_type) {
    return content_type.substr(0, content_type.find(';'));
}

TEST_F(WebServer, ServesThePageAndEveryPictureWithItsType) {
    Response page = Get(port_, "/moxbrel/");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(MediaType(page.Header("content-type")), "text/html");
    EXPECT_EQ(page.body, sandbox::ReadFile(Path(kWeb + "/index.htm")));
    EXPECT_NE(page.body.find("RUNNING"), std::string::npos) << "not the page of this cycle";
    EXPECT_EQ(Get(port_, "/moxbrel/index.htm").body, page.body);

    for (const Picture& pic : kPictures) {
        EXPECT_NE(page.body.find(std::string("src=\"") + pic.file + "\""), std::string::npos)
            << "the page does not show " << pic.file;
        Response r = Get(port_, std::string("/moxbrel/") + pic.file);
        ASSERT_EQ(r.status, 200) << pic.file;
        EXPECT_EQ(MediaType(r.Header("content-type")), kPictureType) << pic.file;
        EXPECT_EQ(r.body, sandbox::ReadFile(Path(kWeb + "/" + pic.file))) << pic.file;
    }
    EXPECT_EQ(Get(port_, "/moxbrel/none.png").status, 404);
}

// The address without its last slash leads to the page.
TEST_F(WebServer, TheAddressWithoutItsLastSlashIsSentOnToThePage) {
    Response r = Get(port_, "/moxbrel");
    EXPECT_EQ(r.status, 301);
    EXPECT_EQ(r.Header("location"), "/moxbrel/");
    EXPECT_EQ(Get(port_, r.Header("location")).status, 200);
}

// The web folder is the user's, so the user may put links there: one to a
// file the user could not show otherwise and one to the root folder. nginx
// answers neither, and still serves the page beside them.
TEST_F(WebServer, AnswersNoLinkTheUserPutInTheWebFolder) {
    struct Link {
        std::string name, target, request;
    };
    std::vector<Link> links = {
        {"passwd.htm", "/etc/passwd", "/moxbrel/passwd.htm"},
        {"root", "/", "/moxbrel/root/etc/passwd"},
    };
    // Run as root, nginx could read anything, and the test makes each link
    // the user's, as the user would have made it; a file of root's only
    // the web server's group may read is among the targets.
    TempDir secret;
    const bool root = ::geteuid() == 0;
    if (root) {
        const std::string file = secret / "cfg";
        sandbox::WriteFile(file, "SECRET\n");
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        links.push_back({"cfg.htm", file, "/moxbrel/cfg.htm"});
    }
    for (const Link& l : links) {
        SCOPED_TRACE(l.name);
        const std::string at = Path(kWeb + "/" + l.name);
        ASSERT_EQ(::symlink(l.target.c_str(), at.c_str()), 0);
        if (root) {
            ASSERT_EQ(::lchown(at.c_str(), 4242, 4243), 0);
        }
        Response r = Get(port_, l.request);
        EXPECT_TRUE(r.status == 403 || r.status == 404) << l.request << ": " << r.status;
        EXPECT_EQ(r.body.find("SECRET"), std::string::npos) << l.request;
        EXPECT_EQ(r.body.find("root:"), std::string::npos) << l.request;
    }
    Response page = Get(port_, "/moxbrel/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, sandbox::ReadFile(Path(kWeb + "/index.htm")));
}

// A /var/www that is itself a link (to a bigger disk, say) is root's, and
// the folder it leads to may belong to another account: the page and its
// pictures are still served.
TEST_F(WebServer, ServesThePageWhenAFolderAboveTheWebFolderIsALink) {
    MOXBREL_NEED(::geteuid() == 0, "a link of another owner than its folder needs root");
    const std::string www = Path("/var/www"), moved = Path("/var/www.disk");
    ASSERT_EQ(::rename(www.c_str(), moved.c_str()), 0);
    ASSERT_EQ(::symlink("www.disk", www.c_str()), 0);
    ASSERT_EQ(::chown(moved.c_str(), 4244, 4244), 0);
    Response page = Get(port_, "/moxbrel/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, sandbox::ReadFile(Path(kWeb + "/index.htm")));
    for (const Picture& pic : kPictures) {
        Response r = Get(port_, std::string("/moxbrel/") + pic.file);
        EXPECT_EQ(r.status, 200) << pic.file;
        EXPECT_TRUE(r.body == sandbox::ReadFile(Path(kWeb + "/" + pic.file))) << pic.file;
    }
}

// The schedule without --png publishes BMPs (net1.bmp and so on), which
// Debian's mime.types would call image/x-ms-bmp.
TEST_F(WebServer, ServesTheBmpOfTheScheduleWithoutPngAsImageBmp) {
    sandbox::RunOptions options;
    options.args = {"-o", Path(kWeb + "/net1.bmp")};
    ASSERT_EQ(sandbox::Run(sandbox::Program("netchart"), options).status, 0);
    Response r = Get(port_, "/moxbrel/net1.bmp");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(MediaType(r.Header("content-type")), "image/bmp");
    EXPECT_EQ(r.body.substr(0, 2), "BM");
    EXPECT_EQ(r.body, sandbox::ReadFile(Path(kWeb + "/net1.bmp")));
}

TEST_F(WebServer, ARepeatedRequestWithTheValidatorsCostsA304WithoutABody) {
    std::vector<std::string> targets = {"/moxbrel/"};
    for (const Picture& pic : kPictures)
        targets.push_back(std::string("/moxbrel/") + pic.file);
    for (const std::string& target : targets) {
        Response first = Get(port_, target);
        ASSERT_EQ(first.status, 200) << target;
        std::string etag = first.Header("etag"), modified = first.Header("last-modified");
        ASSERT_NE(etag, "") << target;
        ASSERT_NE(modified, "") << target;
        EXPECT_EQ(first.Header("cache-control"), "no-cache") << target;

        const struct {
            const char* what;
            std::string header;
        } validators[] = {
            {"ETag", "If-None-Match: " + etag + "\r\n"},
            {"Last-Modified", "If-Modified-Since: " + modified + "\r\n"},
        };
        for (const auto& v : validators) {
            Response again = Get(port_, target, v.header);
            EXPECT_EQ(again.status, 304) << target << " with its " << v.what;
            EXPECT_EQ(again.body, "") << target << " with its " << v.what;
            EXPECT_EQ(again.Header("etag"), etag) << target;
        }
    }
}

// The validators follow the file: once the next cycle has replaced the page,
// the old ones get the new page in full.
TEST_F(WebServer, AReplacedPageIsSentAgainInFull) {
    Response first = Get(port_, "/moxbrel/");
    ASSERT_EQ(first.status, 200);
    std::string page = Path(kWeb + "/index.htm");
    sandbox::WriteFile(page, first.body + "<!-- the next cycle -->\n");
    struct stat st;
    ASSERT_EQ(::stat(page.c_str(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += 300;  // five minutes on, as the schedule has it
    ASSERT_EQ(::utimensat(AT_FDCWD, page.c_str(), times, 0), 0);

    Response again = Get(port_, "/moxbrel/",
                         "If-None-Match: " + first.Header("etag") +
                             "\r\nIf-Modified-Since: " + first.Header("last-modified") + "\r\n");
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body, sandbox::ReadFile(page));
    EXPECT_NE(again.Header("etag"), first.Header("etag"));
}

// The whole site as shipped (its default server on port 80 too), checked by
// nginx itself as Debian's nginx.conf includes it.
TEST(WebServerSite, IsValidAsDebiansNginxIncludesIt) {
    MOXBREL_NEED(::access(kNginx, X_OK) == 0,
                 "no /usr/sbin/nginx (Debian package nginx-light or nginx)");
    TempDir dir;
    sandbox::WriteFile(dir / "nginx.conf",
                       "pid " + dir.path() +
                           "/nginx.pid;\nevents {}\nhttp {\n"
                           "include /etc/nginx/mime.types;\ninclude " MOXBREL_SOURCE_DIR
                           "/contrib/nginx/moxbrel;\n}\n");
    std::string command = std::string(kNginx) + " -t -q -p '" + dir.path() + "' -e '" + dir.path() +
                          "/error.log' -c '" + dir.path() + "/nginx.conf' 2>'" + dir.path() +
                          "/out' </dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << sandbox::ReadFile(dir / "out");
}

}  // namespace
