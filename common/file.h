#pragma once

#include <string>
#include <string_view>

namespace common {

// Missing only when stat fails with ENOENT; any other failure counts as there.
bool FileExists(const std::string& path);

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

    static File OpenRead(const std::string& path);

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Up to `size` bytes; 0 at the end of the file.
    std::size_t Read(char* buffer, std::size_t size);
    // All of `data` or the run ends (a short write counts as EIO).
    void WriteAll(std::string_view data);
    void Close();

  private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace common
