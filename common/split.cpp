#include "common/split.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "common/cleanup.h"
#include "common/fail.h"
#include "common/identity.h"
#include "common/output.h"
#include "common/printable.h"
#include "common/rootstay.h"
#include "common/writefully.h"

namespace common {
namespace {

int handed_fd = -1;

// The user side's messages on their way to root's standard output or error,
// with nothing left in them that a terminal obeys: any process of the
// user's may write into the user side's descriptors. `end` once its pipe
// has closed, for a sequence cut at the end.
void CopyMessages(int fd, PrintableText& printable, std::string_view text, bool end) {
    std::string shown;
    printable.Add(text, shown);
    if (end) printable.End(shown);
    // A reader of the messages that went away (a closed standard output)
    // must not cost the output: the run goes on, as the user side's would.
    if (WriteFully(fd, shown) != 0) return;
}

void MakePipe(int fds[2], const std::string& file) {
    if (::pipe2(fds, O_CLOEXEC) != 0) IoFailErrno("pipe", file);
}

// A descriptor above the four the user side sets up, so that none of them
// is overwritten by another while they are moved into place.
int Above(int fd, const std::string& file) {
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    if (high < 0) IoFailErrno("dup", file);
    return high;
}

void Place(int fd, int at, const std::string& file) {
    if (::dup2(fd, at) != at) IoFailErrno("dup", file);
}

// The user side: a session of its own (no controlling terminal of root's),
// /dev/null as its input, its messages and its output on the pipes, and no
// other descriptor of the root side's.
void BecomeUserSide(int out, int err, int output, int ready, const std::string& file) {
    if (::setsid() < 0) IoFailErrno("setsid", file);
    if (::close(ready) != 0) IoFailErrno("close", file);
    int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0) IoFailErrno("open", "/dev/null");
    int high_null = Above(null, file), high_out = Above(out, file), high_err = Above(err, file),
        high_output = Above(output, file);
    Place(high_null, 0, file);
    Place(high_out, 1, file);
    Place(high_err, 2, file);
    Place(high_output, 3, file);
    if (::close_range(4, ~0U, 0) != 0) IoFailErrno("close", file);
    handed_fd = 3;
}

// The root side: takes the user side's output and messages until all three
// pipes close, then waits for it, and writes the output only after a run
// that succeeded.
[[noreturn]] void RunRootSide(pid_t child, int output, int out, int err, const std::string& file,
                              std::size_t most_output) {
    // What root writes takes root's own mask, not the shell's that started it.
    ::umask(022);
    std::string bytes;
    bool too_long = false;
    pollfd fds[] = {{output, POLLIN, 0}, {out, POLLIN, 0}, {err, POLLIN, 0}};
    int pending = 3;
    static char buf[65536];
    PrintableText printable_out, printable_err;
    while (pending > 0) {
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            IoFailErrno("poll", file);
        }
        for (pollfd& p : fds) {
            if (p.fd < 0 || p.revents == 0) continue;
            ssize_t n = ::read(p.fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                IoFailErrno("read", file);
            }
            if (n == 0) {
                if (p.fd == out) CopyMessages(1, printable_out, {}, true);
                if (p.fd == err) CopyMessages(2, printable_err, {}, true);
                if (::close(p.fd) != 0) IoFailErrno("close", file);
                p.fd = -1;
                --pending;
                continue;
            }
            std::string_view got(buf, static_cast<std::size_t>(n));
            if (p.fd == output) {
                // Past the limit the rest is only drained, so the user side ends.
                too_long = too_long || got.size() > most_output - bytes.size();
                if (!too_long) bytes.append(got);
            } else {
                bool to_out = p.fd == out;
                CopyMessages(to_out ? 1 : 2, to_out ? printable_out : printable_err, got, false);
            }
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) IoFailErrno("wait", file);
    }
    SetToolGroup(0);
    if (WIFSIGNALED(status)) std::exit(128 + WTERMSIG(status));
    if (WEXITSTATUS(status) != 0) std::exit(WEXITSTATUS(status));
    if (too_long) IoFail(EFBIG, "write", file);
    Output to(&file);
    to.Write(bytes);
    to.Commit();
    std::exit(0);
}

}  // namespace

std::optional<std::string> RootOnlyFolder(const std::string& file) {
    FolderWalk walk = WalkToFolderOf(file, {.system_accounts_on_the_way = true});
    if (walk.end != FolderWalk::kPasses) return std::nullopt;
    return walk.folder;
}

int SplitOutputFd() {
    return handed_fd;
}

void SplitForRootOutput(const std::string& home, const std::string* file, MostOutput most_output) {
    if (!file || *file == "-" || !BecomesHomeOwner(home)) return;
    const std::optional<std::string> folder = RootOnlyFolder(*file);
    if (!folder) return;
    const std::size_t most = most_output ? most_output(*folder) : kNoOutputLimit;
    int output[2], out[2], err[2], ready[2];
    MakePipe(output, *file);
    MakePipe(out, *file);
    MakePipe(err, *file);
    MakePipe(ready, *file);
    pid_t child;
    {
        // An early end of the root side kills the user side's group, so the
        // group must exist before it is registered.
        SignalsHeld held;
        child = ::fork();
        if (child < 0) IoFailErrno("fork", *file);
        if (child == 0) {
            BecomeUserSide(out[1], err[1], output[1], ready[1], *file);
            return;
        }
        for (int fd : {output[1], out[1], err[1], ready[1]})
            if (::close(fd) != 0) IoFailErrno("close", *file);
        char c;
        if (::read(ready[0], &c, 1) < 0) IoFailErrno("read", *file);
        if (::close(ready[0]) != 0) IoFailErrno("close", *file);
        SetToolGroup(child);
    }
    RunRootSide(child, output[0], out[0], err[0], *file, most);
}

}  // namespace common
