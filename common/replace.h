#pragma once

#include <string>

#include "common/file.h"

namespace common {

// Writes a file under a fixed name by way of a fresh file in the same folder,
// created exclusively (a link planted at any name is never followed) with the
// bits of a new file, 0666 less the umask, and renamed over the fixed name
// once complete. Until then a failure exit removes the fresh file and the
// old one stays as it was.
class ReplacementFile {
  public:
    explicit ReplacementFile(std::string path);
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    File& file() { return file_; }
    const std::string& temp_path() const { return temp_path_; }

    // Closes the fresh file and renames it over the fixed name.
    void Commit();

  private:
    std::string path_;
    std::string temp_path_;
    File file_;
    bool committed_ = false;
};

}  // namespace common
