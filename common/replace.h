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
    // Either way the file is never writable by others: under umask 000 any
    // local user could otherwise change the page or a picture, and every
    // later run would carry that over.
    enum class Bits {
        // 0664 less the umask: scratch files, which must take nothing from a
        // file someone else may have left at their name.
        kNewFile,
        // The mode, less others' write, the owner and the group of the
        // regular file it replaces (owner and group where the run may set
        // them); kNewFile when there is none.
        kOfReplaced,
    };

    explicit ReplacementFile(std::string path, Bits bits = Bits::kNewFile);
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    File& file() { return file_; }

    // Closes the fresh file and renames it over the fixed name.
    void Commit();

    // For a file the run reads back itself (the captures in /tmp and the
    // collected values): renames the fresh file over the fixed name when it
    // can, and removes it when it cannot (a file, link or folder of another
    // user holds the name in sticky /tmp), and hands it back either way,
    // open for reading from its start under the fixed name. Others find the
    // file at the fixed name as a courtesy; the run itself never reads it
    // from there, where it may have been replaced meanwhile.
    File PutInPlaceAndReadBack();

  private:
    std::string path_;
    std::string temp_path_;
    File file_;
    bool committed_ = false;
};

}  // namespace common
