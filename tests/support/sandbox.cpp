#include "tests/support/sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "common/layout.h"
#include "tests/support/launch.h"

namespace sandbox {
namespace fs = std::filesystem;

std::string Root() {
    return MOXBREL_SANDBOX_ROOT;
}
// Joined as strings because fs::path's "/" would drop the root before an absolute path. `fixed`
// has to bring its own leading slash.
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
    // The suites run a second time with every default written out in a
    // settings file (tests/CMakeLists.txt), which must change nothing.
    if (const char* settings = std::getenv("MOXBREL_SANDBOX_SETTINGS"))
        fs::copy_file(settings, Path(layout::kSettings));
}

void WriteFile(const std::string& path, std::string_view content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteScript(const std::string& path, std::string_view body) {
    WriteFile(path, "#!/bin/sh\n" + std::string(body) + "\n");
    // Mode 0755: without the execute bits the script could not be started by name.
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
    // lstat does not follow links, so a dangling symlink counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

RunResult Run(const std::string& program, const RunOptions& options) {
    // No time limit applies here. A program ended by a signal shows only as status -1.
    launch::Outcome outcome = launch::Child(program, launch::Out::kCapture, 0, options).WaitToEnd();
    return {outcome.status, std::move(outcome.out)};
}

}  // namespace sandbox
