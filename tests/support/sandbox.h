#pragma once

#include <string>
#include <string_view>
#include <vector>

// The sandbox that the test build's programs see as their root: every fixed
// path of those programs lies below Root(). Fake outside tools go into
// FakeBin(), which Run puts first on PATH.
namespace sandbox {

std::string Root();
// The sandboxed counterpart of one of the programs' fixed paths.
std::string Path(std::string_view fixed);
std::string FakeBin();
// The sandboxed build of a program, by name.
std::string Program(std::string_view name);

// Empties the sandbox and lays out the folders the programs expect.
void Reset();

void WriteFile(const std::string& path, std::string_view content);
// A fake tool on the sandbox's PATH (or anywhere): a shell script made executable.
void WriteScript(const std::string& path, std::string_view body);
void FakeTool(std::string_view name, std::string_view body);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

struct RunResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;  // all it wrote on standard output
};

struct RunOptions {
    std::vector<std::string> args;
    // When set, the program runs with its clock stopped at this UTC moment,
    // given as "YYYY-MM-DD hh:mm:ss".
    std::string frozen_clock;
};

RunResult Run(const std::string& program, const RunOptions& options = {});

}  // namespace sandbox
