#include "tempsampler/sensors.h"

#include "common/command.h"
#include "common/file.h"
#include "common/linereader.h"
#include "common/shortstring.h"
#include "tempsampler/paths.h"

namespace tempsampler {
using common::IsDigit;

std::int32_t TwoDigitValue(std::string_view line) {
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (IsDigit(line[i]) && IsDigit(line[i + 1]))
            return (line[i] - '0') * 10 + (line[i + 1] - '0');
    }
    return -1;
}

Long3 ReadSensors(const std::string& command) {
    // The run's own copy, which is there whatever holds the name in /tmp.
    common::File report = common::CaptureCommand(command, paths::kReport);
    return ReadSensorsReport(report);
}

Long3 ReadSensorsReport(const std::string& path) {
    if (!common::FileExists(path)) return {-1, -1, -1};
    common::File report = common::File::OpenRead(path);
    return ReadSensorsReport(report);
}

Long3 ReadSensorsReport(common::File& report) {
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
