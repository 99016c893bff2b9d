#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "common/output.h"
#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"
#include "tests/support/umask.h"

namespace {
namespace fs = std::filesystem;

// Parameters knows no options but those in this table; others, such as --svg, are passed on as
// plain parameters.
constexpr common::Option kOptions[] = {{"--png", "", false}, common::kOutputOption};

// The argv array dies on return while the result lives on, so Parameters must not point into the
// array itself. The strings are literals of the callers and stay.
common::Parameters Scan(const std::vector<const char*>& args) {
    std::vector<const char*> argv = {"chart"};
    argv.insert(argv.end(), args.begin(), args.end());
    return common::Parameters(static_cast<int>(argv.size()), argv.data(), kOptions);
}

struct ScanCase {
    std::vector<const char*> args;
    std::vector<std::string> rest;  // without argv[0]
    bool png;
    const char* output;  // nullptr: none
};

TEST(Parameters, TakesTheOptionsOutWhereverTheyStand) {
    const ScanCase cases[] = {
        {{}, {}, false, nullptr},
        {{"2"}, {"2"}, false, nullptr},
        {{"--png", "2"}, {"2"}, true, nullptr},
        {{"2", "--png"}, {"2"}, true, nullptr},
        {{"-o", "f.png", "2", "--png"}, {"2"}, true, "f.png"},
        {{"1", "--output", "f", "x"}, {"1", "x"}, false, "f"},
        {{"--output=f=g", "2"}, {"2"}, false, "f=g"},
        // The parameter after -o is its file, whatever it looks like.
        {{"-o", "--png"}, {}, false, "--png"},
        // Unknown options are parameters like any other.
        {{"--svg", "-o", "f"}, {"--svg"}, false, "f"},
    };
    for (const ScanCase& c : cases) {
        common::Parameters p = Scan(c.args);
        // Rest keeps the program name first, so the comparison starts one further on.
        std::vector<std::string> rest(p.Rest().begin() + 1, p.Rest().end());
        EXPECT_EQ(rest, c.rest) << c.args.size();
        EXPECT_EQ(p.Rest().front(), "chart");
        EXPECT_EQ(p.Has("--png"), c.png);
        const std::string* out = p.Value("-o");
        // Presence is compared before content, so a mismatch is reported instead of following a
        // null pointer.
        EXPECT_EQ(out != nullptr, c.output != nullptr);
        if (out && c.output) {
            EXPECT_EQ(*out, c.output);
        }
        // An ASSERT, because the next line uses the count as an index; the entry there must be
        // null, as in main's own argv.
        ASSERT_EQ(p.RestCount(), static_cast<int>(c.rest.size()) + 1);
        EXPECT_EQ(p.RestVector()[p.RestCount()], nullptr);
    }
}

// Runs `step` in a child with standard output on a pipe, for the steps that
// end the run: the child's exit status (-1 when it did not exit) and output.
template <class Step>
std::pair<int, std::string> InChild(Step step) {
    int fds[2];
    if (::pipe(fds) != 0) return {-1, ""};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        // Expected to end the process itself; if it returns, the child ends with status 0 and the
        // caller's check of the status fails.
        step();
        std::_Exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[256];
    // The loop ends at end of file, which comes because the parent has closed its own writing end.
    // Reading before waitpid keeps a child with much output from blocking on a full pipe.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(Parameters, RefusesAMissingOrEmptyFileAndTwiceGivenOptions) {
    // The messages name the option "-o" even where "--output" was typed.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"-o"}, "Option -o needs a file name after it.\n"},
        {{"2", "--output"}, "Option -o needs a file name after it.\n"},
        {{"-o", ""}, "Option -o needs a file name, not an empty one.\n"},
        {{"--output="}, "Option -o needs a file name, not an empty one.\n"},
        {{"--png", "1", "--png"}, "Option --png is given twice.\n"},
        {{"-o", "a", "--output=b"}, "Option -o is given twice.\n"},
    };
    for (const auto& [args, message] : cases) {
        const std::vector<const char*>& given = args;
        auto [status, out] = InChild([&given] { Scan(given); });
        EXPECT_EQ(status, 2) << message;
        EXPECT_EQ(out, message);
    }
}

TEST(Output, ReplacesTheFileKeepingItsModeOnlyOnCommit) {
    TempDir dir;
    std::string file = dir / "net1.png";
    sandbox::WriteFile(file, "old");
    ::chmod(file.c_str(), 0640);
    {
        common::Output out(&file);
        // Were this descriptor 1, the write below would go to the test's own output.
        ASSERT_NE(out.fd(), 1);
        ASSERT_EQ(::write(out.fd(), "new", 3), 3);
        // Not committed: the old file stays and no fresh file remains.
    }
    EXPECT_EQ(sandbox::ReadFile(file), "old");
    // One entry in the folder means just net1.png: a leftover fresh file would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    {
        common::Output out(&file);
        ASSERT_EQ(::write(out.fd(), "new", 3), 3);
        out.Commit();
    }
    EXPECT_EQ(sandbox::ReadFile(file), "new");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mode was set to 0640 above, and the file that took the old one's place must carry it
    // too.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Output, WithoutAFileIsStandardOutput) {
    common::Output out(nullptr);
    EXPECT_EQ(out.fd(), 1);
    EXPECT_EQ(out.name(), "standard output");
    // Commit must be callable without a file as well, so that a caller need not tell the two cases
    // apart.
    out.Commit();
}

}  // namespace

namespace {

// Nothing that is, or that a link at FILE leads to, a device, FIFO or socket
// (say /dev/null, for a run that throws its picture away, or /dev/stdout) is
// ever replaced by the output: the run ends by the convention and FILE, link
// and all, stays as it was.
TEST(Output, RefusesToReplaceAFifoSocketOrDeviceOrALinkToOne) {
    enum class At { kFifo, kSocket, kLinkToFifo, kLinkToSocket, kLinkToDevice };
    for (At at : {At::kFifo, At::kSocket, At::kLinkToFifo, At::kLinkToSocket, At::kLinkToDevice}) {
        SCOPED_TRACE(static_cast<int>(at));
        TempDir dir;
        std::string file = dir / "picture";
        std::string target = dir / "target";
        bool link = at == At::kLinkToFifo || at == At::kLinkToSocket || at == At::kLinkToDevice;
        std::string made = link ? target : file;
        if (at == At::kFifo || at == At::kLinkToFifo) {
            ASSERT_EQ(::mkfifo(made.c_str(), 0600), 0);
        } else if (at == At::kSocket || at == At::kLinkToSocket) {
            int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(s, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            ASSERT_LT(made.size(), sizeof addr.sun_path);
            made.copy(addr.sun_path, made.size());
            ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
            ::close(s);
        }
        if (at == At::kLinkToDevice) target = "/dev/null";
        if (link) {
            ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
        }
        struct stat before;
        ASSERT_EQ(::lstat(file.c_str(), &before), 0);
        std::ptrdiff_t entries =
            std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());

        auto [status, got] = InChild([&] { common::Output out(&file); });
        EXPECT_EQ(status, 29);
        EXPECT_EQ(got, "Runtime error 29 at open " + file + "\n");
        struct stat after;
        ASSERT_EQ(::lstat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                  entries);
    }
    struct stat null;
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
}

// A link that leads nowhere, or to a folder, puts nothing of the machine at
// stake: it is replaced as before, the link itself and not what it names.
TEST(Output, ReplacesADanglingLinkOrALinkToAFolderItself) {
    for (bool dangling : {true, false}) {
        SCOPED_TRACE(dangling ? "dangling" : "to a folder");
        TempDir dir;
        std::string file = dir / "picture";
        std::string target = dir / "target";
        if (!dangling) {
            ASSERT_TRUE(fs::create_directory(target));
        }
        ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
        {
            common::Output out(&file);
            out.Write("new");
            out.Commit();
        }
        EXPECT_FALSE(fs::is_symlink(file));
        EXPECT_EQ(sandbox::ReadFile(file), "new");
        EXPECT_EQ(fs::exists(target), !dangling);
    }
}

// "-o -" is standard output, as for every other tool.
TEST(Output, ADashIsStandardOutput) {
    const std::string dash = "-";
    TempDir dir;
    auto [status, got] = InChild([&] {
        if (::chdir(dir.path().c_str()) != 0) std::_Exit(4);
        common::Output out(&dash);
        if (out.fd() != 1 || out.name() != "standard output") std::_Exit(3);
        out.Write("picture");
        out.Commit();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got, "picture");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
