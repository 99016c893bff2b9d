// The two scans of a sensors report, tempsampler's and statuspage's, on the
// same report. Their rules differ (the last line starting with a prefix and
// its first digit pair; the first line holding a label and its first number),
// so each is held to its own range: tempsampler's readings are 0..99 or -1,
// statuspage's are not below -1.

#include <cstdint>

#include "common/file.h"
#include "fuzz/input.h"
#include "statuspage/probes.h"
#include "tempsampler/sensors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzz::InputFile(fuzz::Bytes(data, size));

    common::File report = common::File::OpenRead(path);
    for (logs::Number reading : tempsampler::ReadSensors(report))
        fuzz::Require(reading >= -1 && reading <= 99);

    statuspage::ReadSensorsCapture(path);
    for (std::int64_t reading : {statuspage::Temperature1, statuspage::Temperature2,
                                 statuspage::Temperature3, statuspage::CpuRpm})
        fuzz::Require(reading >= -1);
    return 0;
}
