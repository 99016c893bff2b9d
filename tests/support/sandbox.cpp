#include "tests/support/sandbox.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/layout.h"

extern char** environ;

namespace sandbox {
namespace fs = std::filesystem;

std::string Root() {
    return MOXBREL_SANDBOX_ROOT;
}
std::string Path(std::string_view fixed) {
    return Root() + std::string(fixed);
}
std::string FakeBin() {
    return Root() + "/fakebin";
}
std::string Program(std::string_view name) {
    return std::string(MOXBREL_SANDBOX_BIN) + "/" + std::string(name);
}

void Reset() {
    fs::remove_all(Root());
    namespace layout = common::layout;
    const std::string tools = fs::path(layout::kSensors).parent_path();
    for (std::string_view dir :
         {std::string_view("/tmp"), std::string_view("/proc"), std::string_view(tools),
          layout::kTemplateDir, layout::kSetiDir, layout::kWebDir, std::string_view("/fakebin")}) {
        fs::create_directories(Path(dir));
    }
}

void WriteFile(const std::string& path, std::string_view content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteScript(const std::string& path, std::string_view body) {
    WriteFile(path, "#!/bin/sh\n" + std::string(body) + "\n");
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

void FakeTool(std::string_view name, std::string_view body) {
    WriteScript(FakeBin() + "/" + std::string(name), body);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

RunResult Run(const std::string& program, const RunOptions& options) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with("PATH=") || v.starts_with("LD_PRELOAD=") || v.starts_with("FAKETIME") ||
            v.starts_with("TZ="))
            continue;
        env.emplace_back(v);
    }
    const char* path = std::getenv("PATH");
    env.push_back("PATH=" + FakeBin() + ":" + (path ? path : "/usr/bin:/bin"));
    env.push_back("TZ=UTC");
    if (!options.frozen_clock.empty()) {
        env.push_back(std::string("LD_PRELOAD=") + MOXBREL_LIBFAKETIME);
        env.push_back("FAKETIME=" + options.frozen_clock);
        env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
        env.push_back("FAKETIME_DONT_RESET=1");
    }

    std::vector<std::string> args{program};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipefd[2];
    if (::pipe(pipefd) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipefd[1]);
    if (rc != 0) {
        ::close(pipefd[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    }
    RunResult result;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipefd[0]);
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace sandbox
