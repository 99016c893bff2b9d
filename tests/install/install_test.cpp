#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/support/tempdir.h"

namespace {
namespace fs = std::filesystem;

// Relative path -> whether it is installed executable.
using FileList = std::map<std::string, bool>;

FileList ExpectedFiles() {
    // A list that cannot be opened gives an empty map, not an error here.
    std::ifstream in(MOXBREL_FILE_LIST);
    FileList files;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // The line "x bin/netsampler" becomes the key "bin/netsampler" with true; a line without
        // the mark is kept whole, with false.
        bool executable = line.starts_with("x ");
        files[executable ? line.substr(2) : line] = executable;
    }
    return files;
}

// What lies below `root`: every entry that is not a folder, relative to it.
FileList FilesBelow(const fs::path& root) {
    FileList files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // is_directory follows links, so without the second test a link to a folder would be
        // skipped instead of failing the plain file check below.
        if (e.is_directory() && !e.is_symlink()) continue;
        struct stat st;
        EXPECT_EQ(::lstat(e.path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << e.path() << " is not a plain file";
        // One execute bit, of owner, group or others, is enough to count as executable.
        files[e.path().lexically_relative(root).string()] = (st.st_mode & 0111) != 0;
    }
    return files;
}

class StagedInstall : public ::testing::Test {
  protected:
    void Install(const std::string& prefix) {
        // DESTDIR goes in front of the prefix, so /usr/local lands in the stage's own usr/local
        // and the machine's is left alone.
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
    // A missing file, an extra one or a wrong execute flag each make the maps differ.
    EXPECT_EQ(FilesBelow(fs::path(stage_.path()) / "usr/local"), expected);
}

TEST_F(StagedInstall, HonoursAnotherPrefix) {
    Install("/opt/moxbrel");
    EXPECT_EQ(FilesBelow(fs::path(stage_.path()) / "opt/moxbrel"), ExpectedFiles());
    EXPECT_FALSE(fs::exists(fs::path(stage_.path()) / "usr"));
}

TEST_F(StagedInstall, InstalledProgramsAnswerVersion) {
    Install("/usr");
    for (const char* p : {"netsampler", "tempsampler", "netchart", "tempchart", "statuspage",
                          "mxtime", "mxexport", "nettotals", "mxalert"}) {
        std::string program = stage_.path() + "/usr/bin/" + p;
        std::string out = stage_.path() + "/version.txt";
        ASSERT_EQ(std::system(("'" + program + "' --version > '" + out + "'").c_str()), 0) << p;
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, std::string(p) + " (moxbrel) " MOXBREL_VERSION);
    }
}

// gzip -9n: the same page gives the same bytes whenever it is built, so the
// header carries no time stamp and no file name; its content is the page as
// kept in docs/man.
TEST_F(StagedInstall, ManPagesAreTheirSourcesGzippedWithoutNameOrTime) {
    Install("/usr");
    int pages = 0;
    for (const auto& [rel, executable] : ExpectedFiles()) {
        if (!rel.starts_with("share/man/")) continue;
        ++pages;
        ASSERT_TRUE(rel.ends_with(".gz")) << rel;
        std::string gz = stage_.path() + "/usr/" + rel;
        std::ifstream in(gz, std::ios::binary);
        std::string header(10, '\0');
        ASSERT_TRUE(in.read(header.data(), 10)) << gz;
        // The two magic bytes of gzip, then 8 for deflate.
        EXPECT_EQ(header.substr(0, 3), std::string("\x1f\x8b\x08")) << rel << " is not gzip";
        EXPECT_EQ(header[3] & 0x08, 0) << rel << " keeps a file name";
        EXPECT_EQ(header.substr(4, 4), std::string(4, '\0')) << rel << " keeps a time stamp";
        EXPECT_EQ(header[8], '\x02') << rel << " is not compressed with -9";

        // stem drops the last extension only: netsampler.1.gz gives netsampler.1, the name in the
        // source folder.
        std::string page = fs::path(rel).stem().string();
        std::string unpacked = stage_.path() + "/" + page;
        std::string command = "gzip -dc '" + gz + "' > '" + unpacked + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream a(unpacked, std::ios::binary),
            b(MOXBREL_MAN_DIR "/" + page, std::ios::binary);
        std::string got((std::istreambuf_iterator<char>(a)), {});
        std::string want((std::istreambuf_iterator<char>(b)), {});
        EXPECT_FALSE(want.empty()) << page;
        EXPECT_EQ(got, want) << rel;
    }
    // Every page of docs/man is installed.
    auto kept = std::distance(fs::directory_iterator(MOXBREL_MAN_DIR), fs::directory_iterator());
    // A page added to the source folder but not to the list makes kept larger than pages.
    EXPECT_EQ(pages, kept);
}

}  // namespace
