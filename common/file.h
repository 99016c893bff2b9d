#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/writefully.h"

namespace common {

// Missing only when stat fails with ENOENT; any other failure counts as there.
bool FileExists(const std::string& path);

// FileExists for a log that a chart reads whole: when it is missing, the
// chart's message "The file does not exist: "<path>"." goes to standard
// output first.
bool LogExistsOrSayMissing(const std::string& path);

// open(2) for a file the run reads or appends to, which must not be a FIFO,
// socket or device: those would block the run or swallow a sample. Such a
// file is closed again and the call fails with ESPIPE, the error of a pipe;
// the open itself never waits for a FIFO's other end. A directory passes, as
// its read or write fails with EISDIR anyway.
int OpenRegular(const std::string& path, int flags, mode_t mode = 0);

// An open file descriptor whose every operation is checked: a failure ends
// the run by the input/output failure convention, naming the path.
class File {
  public:
    File() = default;
    File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // A regular file for reading (see OpenRegular).
    static File OpenRead(const std::string& path);

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Up to `size` bytes; 0 at the end of the file.
    std::size_t Read(char* buffer, std::size_t size);
    // All of `data` or the run ends (see WriteFully).
    void WriteAll(std::string_view data);
    void Close();

  private:
    int fd_ = -1;
    std::string path_;
};

// The size of a regular file now, for a reader that starts from its end; -1
// for anything else (a pipe, a directory), which is read forward, and for a
// file fstat cannot look at, whose read then fails the run as any read does.
std::int64_t RegularSize(File& file);

// The next read starts at `offset`, for a reader that comes back to a place
// it has passed.
void SeekTo(File& file, std::int64_t offset);

// All `n` bytes at `offset` (pread: the file offset is left alone); false
// when a read fails (errno tells) or the file ends first (errno EIO).
bool ReadAt(File& file, char* to, std::int64_t offset, std::size_t n);

}  // namespace common
