#include "tempsampler/sensors.h"

#include "common/file.h"
#include "common/linereader.h"
#include "common/shortstring.h"

namespace tempsampler {
using common::IsDigit;

std::int32_t TwoDigitValue(std::string_view line) {
    // Written as i + 1 < size because size() - 1 would wrap on an empty line.
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (IsDigit(line[i]) && IsDigit(line[i + 1]))
            return (line[i] - '0') * 10 + (line[i + 1] - '0');
    }
    return -1;
}

Long3 ReadSensors(common::File& report) {
    Long3 temps = {-1, -1, -1};
    common::LineReader lines(report);
    while (!lines.AtEnd()) {
        std::string_view line = lines.ReadLine();
        if (line.starts_with("M/B")) temps[1] = TwoDigitValue(line);
        if (line.starts_with("CPU")) temps[0] = TwoDigitValue(line);
        if (line.starts_with("temp3")) temps[2] = TwoDigitValue(line);
    }
    report.Close();
    return temps;
}

}  // namespace tempsampler
