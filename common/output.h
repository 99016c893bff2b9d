#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/replace.h"

// The options of the programs that write one output (the charts, the
// exporter): a program's own flags and "-o FILE", taken out of the
// parameter list wherever they stand, and the output they choose.
namespace common {

struct Option {
    std::string_view name;       // "--png", "-o"
    std::string_view long_name;  // "--output": also "--output FILE" and "--output=FILE"; or empty
    bool takes_value = false;
    std::string_view value_name = "a file name";  // in the messages about a missing value
};

// The option that names the output file of every such program.
inline constexpr Option kOutputOption{"-o", "--output", true};

// One pass over argv[1..], left to right. A known option is taken out (the
// parameter after one that takes a value is its value, whatever it holds);
// everything else stays, in order, for the program to judge as it always
// has. A value option at the end, an empty value, or an option given twice
// ends the run at once with exit status 2 and one line on standard output
// naming the problem, before anything is read or written.
class Parameters {
  public:
    Parameters(int argc, const char* const* argv, std::span<const Option> options);

    bool Has(std::string_view name) const;
    // The value of a value option, when given.
    const std::string* Value(std::string_view name) const;
    // What is left: argv[0] first, then the parameters no option took.
    const std::vector<std::string>& Rest() const { return rest_; }
    // Rest() as an argument vector (its pointers live as long as this).
    int RestCount() const { return static_cast<int>(rest_.size()); }
    const char* const* RestVector() const { return rest_argv_.data(); }

  private:
    struct Given {
        std::string_view name;
        std::string value;
    };
    std::vector<Given> given_;
    std::vector<std::string> rest_;
    std::vector<const char*> rest_argv_;
};

// Where the output goes: standard output, or with a file a fresh file in
// its folder (see ReplacementFile: it takes the replaced file's mode) that
// replaces it in Commit, once the output is complete. Until then a failure
// exit or a terminating signal removes the fresh file, and so does an
// Output that is never committed, so the file stays as it was. A device,
// FIFO or socket at the file's name, or at the end of a link there, ends the
// run at once (error ESPIPE, "Runtime error 29 at open FILE") and stays as
// it is. The file "-" is standard output. In the user side of a run split
// for a folder only root can change (common/split.h) the output goes to the
// root side, which writes FILE.
class Output {
  public:
    explicit Output(const std::string* file);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    int fd() { return file_ ? file_->file().fd() : handed_fd_ >= 0 ? handed_fd_ : 1; }
    // The file's name in messages: the fresh file's, FILE's in the user side
    // of a split run (common/split.h), or "standard output".
    std::string_view name() {
        if (file_) return file_->file().path();
        return handed_fd_ >= 0 ? std::string_view(handed_name_) : "standard output";
    }
    // All of `data`, or the run ends by the input/output failure convention.
    void Write(std::string_view data);
    // The output is complete: the fresh file is closed and renamed over the
    // file. Standard output stays open (the process's end closes it), but a
    // close of a copy of it is checked, as a file system that reports write
    // failures only at close (NFS) reports them then.
    void Commit();

  private:
    std::optional<ReplacementFile> file_;
    // The pipe to the root side of a split run, instead of FILE.
    int handed_fd_ = -1;
    std::string handed_name_;
};

}  // namespace common
