#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/shortstring.h"

// What every fuzz target shares: the input handed over as a file, as the
// programs read their logs and reports, and the one way to report a
// disagreement.
namespace fuzz {

// Ends the run as a crash, so that libFuzzer keeps the input.
inline void Require(bool holds) {
    if (!holds) __builtin_trap();
}

// A scratch file for the inputs of one process, removed when it ends
// normally; a crash leaves it where TMPDIR points (scripts/fuzz.sh: in
// build-fuzz/). A plain file, not a memfd: a /proc/self/fd path is a link.
class ScratchFile {
  public:
    ScratchFile() {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/moxbrel-fuzz-XXXXXX";
        fd_ = ::mkstemp(path_.data());
        Require(fd_ >= 0);
    }
    ~ScratchFile() { ::unlink(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // The bytes as the whole content of the file.
    const std::string& Hold(std::string_view bytes) {
        Require(::ftruncate(fd_, 0) == 0);
        for (std::size_t done = 0; done < bytes.size();) {
            ssize_t n =
                ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            Require(n > 0);
            done += static_cast<std::size_t>(n);
        }
        return path_;
    }

  private:
    std::string path_;
    int fd_ = -1;
};

// The path of a file whose content is the bytes, for common::File to open.
inline const std::string& InputFile(std::string_view bytes) {
    static ScratchFile file;
    return file.Hold(bytes);
}

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// One line of `text` from `at` as the system splits lines: LF, CR or CR LF
// end it, a last line may have no end. Whole, not cut to 255 characters;
// `at` moves past the line's end.
inline std::string_view NextLine(std::string_view text, std::size_t& at) {
    std::size_t stop = text.find_first_of("\r\n", at);
    if (stop == std::string_view::npos) stop = text.size();
    std::string_view line = text.substr(at, stop - at);
    at = stop;
    if (at < text.size()) {
        bool cr_lf = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
        at += cr_lf ? 2 : 1;
    }
    return line;
}

// The lines of `text` that have their end, each cut to 255 characters as
// the programs read it: the chart programs refuse a last line without its
// end, which may be a write cut short.
inline std::vector<std::string_view> EndedLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        std::string_view line = NextLine(text, at);
        if (at > start + line.size()) lines.push_back(common::CutShort(line));
    }
    return lines;
}

// The plain reading a chart's log reader is held to: every line of the file
// that has its end through `check` (which fills a sample and says whether
// the line is accepted), the newest `capacity` accepted samples kept in
// order.
template <typename Sample, typename Check>
std::deque<Sample> NewestAccepted(const std::string& path, std::size_t capacity, Check check) {
    std::ifstream file(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    std::deque<Sample> kept;
    for (std::string_view line : EndedLines(text)) {
        Sample sample{};
        if (!check(line, sample)) continue;
        kept.push_back(sample);
        if (kept.size() > capacity) kept.pop_front();
    }
    return kept;
}

}  // namespace fuzz
