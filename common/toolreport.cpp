#include "common/toolreport.h"

#include <limits>

#include "common/digits.h"
#include "common/linereader.h"

namespace common {

LineTest Holding(std::string_view key) {
    return [key](std::string_view line) { return line.find(key) != line.npos; };
}

std::vector<std::string> FindLines(File& file, const std::vector<LineTest>& tests) {
    LineReader reader(file);
    std::vector<std::string> found(tests.size());
    std::vector<bool> done(tests.size(), false);
    std::size_t left = tests.size();
    while (left > 0 && !reader.AtEnd()) {
        std::string_view line = reader.ReadLine();
        for (std::size_t i = 0; i < tests.size(); ++i) {
            if (!done[i] && tests[i](line)) {
                found[i] = line;
                done[i] = true;
                --left;
            }
        }
    }
    file.Close();
    return found;
}

std::int64_t FirstNumber(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && !IsDigit(text[first]))
        ++first;
    if (first == text.size()) return -1;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // A run too long for 64 bits saturates: it is a reading, only a huge one.
    DigitRun run = ReadDigits(text.substr(first), kMax);
    return run.over ? kMax : static_cast<std::int64_t>(run.value);
}

SensorsReport ScanSensorsReport(File& capture) {
    std::vector<std::string> lines = FindLines(capture, {Holding("CPU Temp:"), Holding("M/B Temp:"),
                                                         Holding("temp3:"), Holding("CPU Fan")});
    auto reading = [](const std::string& line) { return line.empty() ? -1 : FirstNumber(line); };
    const std::string& temp3 = lines[2];
    // The label's own 3 is not the reading.
    return {reading(lines[0]), reading(lines[1]),
            temp3.empty() ? -1 : FirstNumber(std::string_view(temp3).substr(temp3.find(':') + 1)),
            reading(lines[3])};
}

bool ListsProcess(File& capture, std::string_view name) {
    return !FindLines(capture, {Holding(name)})[0].empty();
}

}  // namespace common
