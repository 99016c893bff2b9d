#pragma once

#include <string>

#include "common/file.h"

namespace common {

// Writes a file under a fixed name by way of a fresh file in the same folder,
// created exclusively (a link planted at any name is never followed) and
// renamed over the fixed name once complete. Until then a failure exit or a
// terminating signal removes the fresh file (see RemoveOnFailure) and the old
// one stays as it was.
class ReplacementFile {
  public:
    enum class Bits {
        // 0666 less the umask: scratch files, which must take nothing from a
        // file someone else may have left at their name.
        kNewFile,
        // The mode, owner and group of the regular file it replaces (owner
        // and group where the run may set them); kNewFile when there is none.
        kOfReplaced,
    };

    explicit ReplacementFile(std::string path, Bits bits = Bits::kNewFile);
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    File& file() { return file_; }

    // Closes the fresh file and renames it over the fixed name.
    void Commit();

  private:
    std::string path_;
    std::string temp_path_;
    File file_;
    bool committed_ = false;
};

}  // namespace common
