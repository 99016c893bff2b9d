#include "common/logs/temperature.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "common/digits.h"

namespace logs {
namespace {

constexpr auto kNumberMost = static_cast<std::uint64_t>(std::numeric_limits<Number>::max());

bool CheckFields(std::string_view line, bool failed_readings, Number (&value)[4]) {
    for (int field = 0; field < 4; ++field) {
        // The fourth field is the rest of the line, blanks before it allowed.
        if (field == 3) line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        if (failed_readings && field > 0 && line.starts_with("-1") &&
            (line.size() == 2 || !common::IsDigit(line[2]))) {
            value[field] = -1;
            line.remove_prefix(2);
        } else {
            common::DigitRun run = common::ReadDigits(line, kNumberMost);
            if (run.length == 0 || run.over) return false;
            value[field] = static_cast<Number>(run.value);
            line.remove_prefix(run.length);
        }
        // One blank after each of the first three numbers, nothing after the
        // fourth.
        if (field < 3) {
            if (line.empty() || line.front() != ' ') return false;
            line.remove_prefix(1);
        }
    }
    return line.empty();
}

bool Check(std::string_view line, bool failed_readings, Number& stamp, Number& t1,
           Number& t2, Number& t3) {
    Number value[4];
    if (!CheckFields(line, failed_readings, value)) return false;
    stamp = value[0];
    t1 = value[1];
    t2 = value[2];
    t3 = value[3];
    return true;
}

}  // namespace

bool CheckTemperatureLine(std::string_view line, Number& stamp, Number& t1,
                          Number& t2, Number& t3) {
    return Check(line, false, stamp, t1, t2, t3);
}

bool CheckLoggedTemperatureLine(std::string_view line, Number& stamp, Number& t1,
                                Number& t2, Number& t3) {
    return Check(line, true, stamp, t1, t2, t3);
}

std::string TemperatureLogLine(Number stamp, const Long3& temps) {
    return std::to_string(stamp) + ' ' + std::to_string(temps[0]) + ' ' + std::to_string(temps[1]) +
           ' ' + std::to_string(temps[2]);
}

bool ParseTemperatureLine(common::LineReader& log, Number& stamp, Number& t1,
                          Number& t2, Number& t3) {
    Number s;
    Long3 temps;
    if (!TakeTemperatureLine(log, s, temps)) return false;
    stamp = s;
    t1 = temps[0];
    t2 = temps[1];
    t3 = temps[2];
    return true;
}

}  // namespace logs
