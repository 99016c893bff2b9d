#include "common/command.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "common/replace.h"

extern char** environ;

namespace common {

void CaptureCommand(const std::string& command_line, const std::string& capture_path) {
    ReplacementFile capture(capture_path);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, capture.file().fd(), STDOUT_FILENO);
    char sh[] = "/bin/sh";
    char dash_c[] = "-c";
    std::string line = command_line;
    char* argv[] = {sh, dash_c, line.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, sh, &actions, nullptr, argv, environ) == 0) {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    capture.Commit();
}

std::string ShellWord(const std::string& path) {
    bool plain = !path.empty();
    for (char c : path) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ',';
        if (!safe) plain = false;
    }
    if (plain) return path;
    std::string word = "'";
    for (char c : path) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

}  // namespace common
