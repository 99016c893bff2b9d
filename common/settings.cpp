#include "common/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/digits.h"
#include "common/file.h"
#include "common/layout.h"
#include "common/printable.h"

namespace common {
namespace {

// The panel's rule for every file it reads: a line is at most this long.
constexpr std::size_t kMaxLine = 255;
constexpr std::int64_t kMaxQuota = std::int64_t{1} << 62;

struct Reader {
    const std::string& path;
    std::vector<SettingsProblem>* problems;
    Settings settings;

    void Problem(std::size_t line, std::string_view what) {
        if (problems == nullptr) return;
        std::string text;
        PrintableText printable;
        printable.Add(path, text);
        printable.End(text);
        text.append(":").append(std::to_string(line)).append(": ");
        printable.Add(what, text);
        printable.End(text);
        problems->push_back({std::move(text)});
    }
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Digits only, no sign or blank, within [min, max].
std::optional<std::int64_t> Number(std::string_view text, std::int64_t min, std::int64_t max) {
    const DigitRun run = ReadDigits(text, static_cast<std::uint64_t>(max));
    if (run.length == 0 || run.length != text.size() || run.over) return std::nullopt;
    const auto value = static_cast<std::int64_t>(run.value);
    if (value < min) return std::nullopt;
    return value;
}

// Bytes, or a count of k M G T (powers of 1000) or Ki Mi Gi Ti (of 1024).
std::optional<std::int64_t> Quota(std::string_view text) {
    static constexpr struct {
        std::string_view suffix;
        std::int64_t unit;
    } kUnits[] = {
        {"Ki", std::int64_t{1} << 10},
        {"Mi", std::int64_t{1} << 20},
        {"Gi", std::int64_t{1} << 30},
        {"Ti", std::int64_t{1} << 40},
        {"k", 1000},
        {"M", 1000000},
        {"G", 1000000000},
        {"T", 1000000000000},
    };
    std::int64_t unit = 1;
    for (const auto& u : kUnits) {
        if (text.size() > u.suffix.size() && text.ends_with(u.suffix)) {
            unit = u.unit;
            text.remove_suffix(u.suffix.size());
            break;
        }
    }
    const auto count = Number(text, 1, kMaxQuota / unit);
    if (!count) return std::nullopt;
    return *count * unit;
}

// A name that begins with "-" would reach ifconfig as an option ("-a").
bool IsInterfaceName(std::string_view name) {
    if (name.empty() || name.size() > 15 || name.front() == '-') return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string Quoted(std::string_view text) {
    return std::string("\"").append(text).append("\"");
}

void Line(Reader& r, std::size_t number, std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() == '#') return;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        r.Problem(number, "not a \"key = value\" line; it is left out");
        return;
    }
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    Settings& s = r.settings;
    const auto bad = [&](std::string_view rule, std::string_view fallback) {
        r.Problem(number, std::string(key)
                              .append(" ")
                              .append(Quoted(value))
                              .append(" is not ")
                              .append(rule)
                              .append("; the default ")
                              .append(fallback)
                              .append(" stays"));
    };
    if (key == "interface") {
        if (IsInterfaceName(value))
            s.interface = value;
        else
            bad("1 to 15 of A-Z a-z 0-9 . _ -, not first a -", layout::kInterface);
    } else if (key == "month-start") {
        if (auto n = Number(value, 1, 28))
            s.month_start = static_cast<int>(*n);
        else
            bad("a day from 1 to 28", "1");
    } else if (key == "quota") {
        if (auto n = Quota(value))
            s.quota = *n;
        else
            bad("1 to 2^62 bytes (suffix k M G T or Ki Mi Gi Ti)", "(none)");
    } else if (key == "days") {
        if (value == "local" || value == "utc")
            s.days_utc = value == "utc";
        else
            bad("local or utc", "local");
    } else if (key == "link-receive" || key == "link-transmit") {
        const bool receive = key == "link-receive";
        if (auto n = Number(value, 1000, 100000000000))
            (receive ? s.link_receive : s.link_transmit) = *n;
        else
            bad("1000 to 100000000000 bytes a second", receive ? "1000000" : "128000");
    } else if (key == "alert-cpu" || key == "alert-board" || key == "alert-temp3") {
        static constexpr struct {
            std::string_view key;
            int Settings::*field;
            const char* fallback;
        } kLimits[] = {{"alert-cpu", &Settings::alert_cpu, "80"},
                       {"alert-board", &Settings::alert_board, "60"},
                       {"alert-temp3", &Settings::alert_temp3, "70"}};
        for (const auto& limit : kLimits) {
            if (limit.key != key) continue;
            if (auto n = Number(value, 1, 200))
                s.*limit.field = static_cast<int>(*n);
            else
                bad("1 to 200 degrees", limit.fallback);
        }
    } else if (key == "alert-fan" || key == "alert-client") {
        const bool fan = key == "alert-fan";
        if (value == "yes" || value == "no")
            (fan ? s.alert_fan : s.alert_client) = value == "yes";
        else
            bad("yes or no", fan ? "yes" : "no");
    } else if (key == "alert-link-down") {
        if (auto n = Number(value, 1, 10080))
            s.alert_link_down = static_cast<int>(*n);
        else
            bad("1 to 10080 minutes", "10");
    } else if (key == "alert-stale") {
        if (auto n = Number(value, 60, 604800))
            s.alert_stale = static_cast<int>(*n);
        else
            bad("60 to 604800 seconds", "300");
    } else if (key == "alert-command" || key == "alert-heartbeat") {
        // A shell command line: any text; empty runs nothing.
        (key == "alert-command" ? s.alert_command : s.alert_heartbeat) = value;
    } else {
        r.Problem(number,
                  std::string("unknown key ").append(Quoted(key)).append("; it is left out"));
    }
}

}  // namespace

Settings LoadSettings(const std::string& path, std::vector<SettingsProblem>* problems) {
    Reader r{path, problems, {}};
    r.settings.interface = layout::kInterface;
    const int fd = OpenRegular(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return r.settings;
        r.Problem(0, errno == ESPIPE ? std::string("not a regular file; every default stays")
                                     : std::string("cannot be opened (")
                                           .append(std::strerror(errno))
                                           .append("); every default stays"));
        return r.settings;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        r.Problem(0, "a folder, not a regular file; every default stays");
        return r.settings;
    }
    // Read by lines of at most kMaxLine characters: a longer line is only
    // counted, never kept, so no size of file costs more memory than a line.
    std::string line;
    std::size_t length = 0;  // of the line, which may exceed what is kept
    std::size_t number = 1;
    const auto end_line = [&] {
        // A CR LF end is no character of the line.
        if (length == kMaxLine + 1 && line.back() == '\r') --length;
        if (length > kMaxLine)
            r.Problem(number, "longer than 255 characters; it is left out");
        else
            Line(r, number, line);
        line.clear();
        length = 0;
        ++number;
    };
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            r.Problem(number, std::string("cannot be read (")
                                  .append(std::strerror(errno))
                                  .append("); the rest is left out"));
            length = 0;
            line.clear();
            break;
        }
        if (got == 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = block[i];
            if (c == '\n') {
                end_line();
                continue;
            }
            if (++length <= kMaxLine + 1) line.push_back(c);
        }
    }
    if (length > 0) end_line();
    ::close(fd);  // opened for reading only
    return r.settings;
}

}  // namespace common
