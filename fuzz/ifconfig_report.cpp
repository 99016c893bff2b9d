// netsampler's scan of a captured ifconfig report, fed any bytes. The
// reading must not depend on how the report arrives: the scan through a
// reader of small blocks (the first byte picks the size) gives what it gives
// through the usual one. Counters are -1 (no reading) or not negative.

#include <cstdint>

#include "common/file.h"
#include "common/linereader.h"
#include "fuzz/input.h"
#include "netsampler/capture.h"

namespace {

netsampler::TrafficReading Scan(const std::string& path, std::size_t block) {
    common::File capture = common::File::OpenRead(path);
    common::LineReader reader(capture, block);
    netsampler::TrafficReading reading = netsampler::ReadTrafficReport(reader);
    capture.Close();
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string& path = fuzz::InputFile(fuzz::Bytes(data + 1, size - 1));
    const netsampler::TrafficReading usual = Scan(path, std::size_t{1} << 16);
    const netsampler::TrafficReading small = Scan(path, std::size_t{data[0]} % 64 + 1);
    fuzz::Require(usual.RxBytes == small.RxBytes && usual.TxBytes == small.TxBytes);
    fuzz::Require(usual.RxBytes >= -1 && usual.TxBytes >= -1);
    return 0;
}
