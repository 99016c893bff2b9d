#include "common/output.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/fail.h"
#include "common/rootstay.h"
#include "common/split.h"
#include "common/writefully.h"

namespace common {
namespace {

[[noreturn]] void Refuse(std::string_view name, std::string_view problem) {
    std::string line = "Option ";
    line.append(name);
    line.append(problem);
    FailWithMessage(line, 2);
}

// Whether what `look` finds at `path` is a device, FIFO or socket.
bool IsSpecial(const std::string& path, int (*look)(const char*, struct stat*)) {
    struct stat st;
    return look(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) &&
           !S_ISLNK(st.st_mode);
}

// Whether `path` names an open descriptor rather than a file: a link that
// leads into /proc (/dev/stdout is /proc/self/fd/1), or a name in a folder
// there (/dev/fd/1). With standard output on a regular file such a name
// leads to that file, but the rename would replace the machine's link.
bool NamesADescriptor(const std::string& path) {
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::string folder = at.substr(0, at.rfind('/') + 1);
        char* real = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
        bool in_proc = real && (std::string_view(real) == "/proc" ||
                                std::string_view(real).starts_with("/proc/"));
        std::free(real);
        if (in_proc) return true;
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
        char target[PATH_MAX];
        ssize_t n = ::readlink(at.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<std::size_t>(n) == sizeof target) return false;
        std::string to(target, static_cast<std::size_t>(n));
        at = to.starts_with('/') ? to : folder + to;
    }
    return false;
}

}  // namespace

Parameters::Parameters(int argc, const char* const* argv, std::span<const Option> options) {
    if (argc > 0) rest_.emplace_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        const Option* found = nullptr;
        std::optional<std::string> value;
        for (const Option& o : options) {
            // Only an option that takes a value matches with "=": "--name=a=b" gives "a=b", while
            // "--name=x" for a plain option goes to rest_.
            if (arg == o.name || (!o.long_name.empty() && arg == o.long_name)) {
                found = &o;
            } else if (o.takes_value && !o.long_name.empty() && arg.starts_with(o.long_name) &&
                       arg.size() > o.long_name.size() && arg[o.long_name.size()] == '=') {
                found = &o;
                value = std::string(arg.substr(o.long_name.size() + 1));
            }
            if (found) break;
        }
        if (!found) {
            rest_.emplace_back(arg);
            continue;
        }
        // Both forms are recorded under the same name, so the short one followed by the long one
        // is refused too.
        if (Has(found->name)) Refuse(found->name, " is given twice.");
        if (found->takes_value && !value) {
            if (i + 1 == argc)
                Refuse(found->name, " needs " + std::string(found->value_name) + " after it.");
            // The next argument is taken as it stands, even if it looks like an option.
            value = argv[++i];
        }
        if (found->takes_value && value->empty())
            Refuse(found->name, " needs " + std::string(found->value_name) + ", not an empty one.");
        given_.push_back({found->name, value.value_or(std::string())});
    }
    // Pointers are taken only once rest_ is complete, as adding to it could move its strings and
    // leave them dangling.
    for (const std::string& s : rest_)
        rest_argv_.push_back(s.c_str());
    rest_argv_.push_back(nullptr);
}

bool Parameters::Has(std::string_view name) const {
    return Value(name) != nullptr;
}

const std::string* Parameters::Value(std::string_view name) const {
    for (const Given& g : given_) {
        if (g.name == name) return &g.value;
    }
    return nullptr;
}

Output::Output(const std::string* file) {
    // "-" is standard output, as users expect of any tool.
    if (!file || *file == "-") return;
    // The user side of a split run: the root side checks and writes FILE.
    if (int fd = SplitOutputFd(); fd >= 0) {
        handed_fd_ = fd;
        handed_name_ = *file;
        return;
    }
    CheckRootRunOutput(*file);
    // A device, FIFO or socket at FILE, or at the end of a link there, is no
    // picture to replace: renaming over it would take, say, /dev/null (or
    // the link /dev/stdout) away from a root run. It is refused as every
    // program refuses to read or append to one. A folder at FILE fails at
    // the rename, and a link to a folder or to nothing is itself replaced,
    // as before: neither puts anything of the machine at stake.
    if (IsSpecial(*file, ::lstat) || IsSpecial(*file, ::stat) || NamesADescriptor(*file))
        IoFail(ESPIPE, "open", *file);
    file_.emplace(*file, ReplacementFile::Bits::kOfReplaced);
}

void Output::Write(std::string_view data) {
    if (int err = WriteFully(fd(), data)) IoFail(err, "write", name());
}

void Output::Commit() {
    if (file_) {
        file_->Commit();
        return;
    }
    if (handed_fd_ >= 0) {
        // The root side takes the output as complete at the pipe's end.
        if (::close(handed_fd_) != 0) IoFailErrno("close", handed_name_);
        handed_fd_ = -1;
        return;
    }
    int copy = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (copy < 0 || ::close(copy) != 0) IoFailErrno("close", name());
}

}  // namespace common
