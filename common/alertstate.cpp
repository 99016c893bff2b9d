#include "common/alertstate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/digits.h"

namespace common {
namespace {

constexpr std::string_view kHead = "mxalert state 1";

constexpr struct {
    AlertCondition::Phase phase;
    std::string_view name;
} kPhases[] = {
    {AlertCondition::Phase::kStarting, "starting"},
    {AlertCondition::Phase::kHolding, "holding"},
    {AlertCondition::Phase::kClearing, "clearing"},
};

// Up to the next blank, which is taken too.
std::string_view Word(std::string_view& line) {
    const std::size_t blank = line.find(' ');
    const std::string_view word = line.substr(0, blank);
    line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
    return word;
}

std::optional<std::uint64_t> Count(std::string_view word) {
    const DigitRun run = ReadDigits(word, UINT64_MAX / 2);
    if (run.length == 0 || run.length != word.size() || run.over) return std::nullopt;
    return run.value;
}

std::optional<std::int64_t> Moment(std::string_view word) {
    const auto n = Count(word);
    if (!n || *n > static_cast<std::uint64_t>(INT64_MAX / 2)) return std::nullopt;
    return static_cast<std::int64_t>(*n);
}

// A key is a short plain word; a text holds no control character, so that
// nothing of a planted file reaches a terminal or a page as a control.
bool IsKey(std::string_view word) {
    if (word.empty() || word.size() > 32) return false;
    for (char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

bool IsText(std::string_view text) {
    if (text.empty() || text.size() > 255) return false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

bool Line(AlertState& state, std::string_view line) {
    const std::string_view kind = Word(line);
    if (kind == "next") {
        const auto n = Count(line);
        if (!n) return false;
        state.next = *n;
        return true;
    }
    if (kind == "settings") {
        const auto n = Count(line);
        if (!n) return false;
        state.settings_said = *n;
        return true;
    }
    if (kind == "failing") {
        if (line == "command") state.command_failing = true;
        else if (line == "heartbeat") state.heartbeat_failing = true;
        else return false;
        return true;
    }
    if (kind == "kept") {
        const auto n = Count(Word(line));
        if (!n || !IsText(line) || state.kept.size() >= kKeptMost) return false;
        state.kept.push_back({*n, std::string(line)});
        return true;
    }
    if (kind == "condition") {
        AlertCondition c;
        c.key = Word(line);
        const std::string_view phase = Word(line);
        const auto since = Moment(Word(line));
        const auto clear_since = Moment(Word(line));
        if (!IsKey(c.key) || !since || !clear_since) return false;
        bool known = false;
        for (const auto& p : kPhases)
            if (p.name == phase) c.phase = p.phase, known = true;
        if (!known) return false;
        c.since = *since;
        c.clear_since = *clear_since;
        if (c.phase != AlertCondition::Phase::kStarting) {
            if (!IsText(line)) return false;
            c.text = line;
        } else if (line != "-") {
            return false;
        }
        for (const AlertCondition& other : state.conditions)
            if (other.key == c.key) return false;
        state.conditions.push_back(std::move(c));
        return true;
    }
    return false;
}

}  // namespace

std::uint64_t SettingsDigest(std::string_view problems) {
    if (problems.empty()) return 0;
    // FNV-1a: a change of any byte changes it, and it never needs a second
    // copy of the problems in the state.
    std::uint64_t digest = 14695981039346656037ull;
    for (char c : problems) {
        digest ^= static_cast<unsigned char>(c);
        digest *= 1099511628211ull;
    }
    // Within the state file's counts, and never 0, which is none.
    digest &= UINT64_MAX / 2;
    return digest == 0 ? 1 : digest;
}

std::optional<AlertState> ParseAlertState(std::string_view text) {
    AlertState state;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // torn
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (first) {
            if (line != kHead) return std::nullopt;
            first = false;
            continue;
        }
        if (line == "end") return text.empty() ? std::optional(std::move(state)) : std::nullopt;
        if (!Line(state, line)) return std::nullopt;
    }
    return std::nullopt;
}

std::string AlertStateText(const AlertState& state) {
    std::string text(kHead);
    text += "\nnext " + std::to_string(state.next) + "\n";
    if (state.command_failing) text += "failing command\n";
    if (state.heartbeat_failing) text += "failing heartbeat\n";
    if (state.settings_said != 0) text += "settings " + std::to_string(state.settings_said) + "\n";
    for (const AlertCondition& c : state.conditions) {
        std::string_view phase;
        for (const auto& p : kPhases)
            if (p.phase == c.phase) phase = p.name;
        text.append("condition ").append(c.key).append(" ").append(phase);
        text += " " + std::to_string(c.since) + " " + std::to_string(c.clear_since) + " ";
        text += c.phase == AlertCondition::Phase::kStarting ? std::string("-") : c.text;
        text += "\n";
    }
    for (const KeptMessage& m : state.kept)
        text += "kept " + std::to_string(m.number) + " " + m.text + "\n";
    return text + "end\n";
}

AlertState LoadAlertState(const std::string& path, std::string* why) {
    why->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            *why = errno == ELOOP ? std::string("a link") : std::string(std::strerror(errno));
        return {};
    }
    struct stat st;
    std::string text;
    if (::fstat(fd, &st) != 0)
        *why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        *why = "not a regular file";
    else if (st.st_uid != ::geteuid())
        *why = "another user's";
    else if (static_cast<std::uint64_t>(st.st_size) > kAlertStateMost)
        *why = "too large";
    if (why->empty()) {
        // One more than the most, to see a file that grew meanwhile.
        text.resize(kAlertStateMost + 1);
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *why = std::strerror(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        if (why->empty() && got > kAlertStateMost) *why = "too large";
    }
    ::close(fd);  // opened for reading only
    if (!why->empty()) return {};
    std::optional<AlertState> state = ParseAlertState(text);
    if (!state) {
        *why = "not a whole state file";
        return {};
    }
    return std::move(*state);
}

std::vector<std::string> HoldingConditions(const AlertState& state) {
    std::vector<std::string> texts;
    for (const AlertCondition& c : state.conditions)
        if (c.phase != AlertCondition::Phase::kStarting) texts.push_back(c.text);
    return texts;
}

}  // namespace common
