#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/tempdir.h"

namespace {
namespace fs = std::filesystem;

// Relative path -> whether it is installed executable.
using FileList = std::map<std::string, bool>;

FileList ExpectedFiles() {
    std::ifstream in(MOXBREL_FILE_LIST);
    FileList files;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        bool executable = line.starts_with("x ");
        files[executable ? line.substr(2) : line] = executable;
    }
    return files;
}

// What lies below `root`: every entry that is not a folder, relative to it.
FileList FilesBelow(const fs::path& root) {
    FileList files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_directory() && !e.is_symlink()) continue;
        struct stat st;
        EXPECT_EQ(::lstat(e.path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << e.path() << " is not a plain file";
        files[e.path().lexically_relative(root).string()] = (st.st_mode & 0111) != 0;
    }
    return files;
}

class StagedInstall : public ::testing::Test {
  protected:
    void Install(const std::string& prefix) {
        std::string command = "DESTDIR='" + stage_.path() + "' '" MOXBREL_CMAKE "' --install '" +
                              MOXBREL_BUILD_DIR "' --prefix '" + prefix + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    TempDir stage_;
};

TEST_F(StagedInstall, PutsExactlyTheListedFilesBelowThePrefix) {
    Install("/usr/local");
    FileList expected = ExpectedFiles();
    ASSERT_TRUE(expected.contains("bin/netsampler")) << "unreadable list " MOXBREL_FILE_LIST;
    // Nothing beside the prefix: the only way down from the stage is usr/local.
    for (const auto& e : fs::recursive_directory_iterator(stage_.path())) {
        std::string rel = e.path().lexically_relative(stage_.path()).string();
        EXPECT_TRUE(rel == "usr" || rel == "usr/local" || rel.starts_with("usr/local/"))
            << rel << " lies outside the prefix";
    }
    EXPECT_EQ(FilesBelow(fs::path(stage_.path()) / "usr/local"), expected);
}

TEST_F(StagedInstall, HonoursAnotherPrefix) {
    Install("/opt/moxbrel");
    EXPECT_EQ(FilesBelow(fs::path(stage_.path()) / "opt/moxbrel"), ExpectedFiles());
    EXPECT_FALSE(fs::exists(fs::path(stage_.path()) / "usr"));
}

TEST_F(StagedInstall, InstalledProgramsAnswerVersion) {
    Install("/usr");
    for (const char* p :
         {"netsampler", "tempsampler", "netchart", "tempchart", "statuspage", "mxtime", "mxexport"}) {
        std::string program = stage_.path() + "/usr/bin/" + p;
        std::string out = stage_.path() + "/version.txt";
        ASSERT_EQ(std::system(("'" + program + "' --version > '" + out + "'").c_str()), 0) << p;
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, std::string(p) + " (moxbrel) " MOXBREL_VERSION);
    }
}

}  // namespace
