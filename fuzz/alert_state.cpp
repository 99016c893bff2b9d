// mxalert's state file, which mxalert and statuspage read as input anyone
// may have put there: through the file, as both read it, against the parse
// of the same bytes in memory; a state taken is written back to the same
// state, and its texts hold no control character.

#include <cstdint>
#include <string>

#include "common/alertstate.h"
#include "fuzz/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(fuzz::Bytes(data, size));
    const std::string& path = fuzz::InputFile(bytes);
    std::string why;
    const common::AlertState loaded = common::LoadAlertState(path, &why);
    const auto parsed = common::ParseAlertState(bytes);
    fuzz::Require(why.empty() == parsed.has_value() || bytes.size() > common::kAlertStateMost);
    if (!parsed) return 0;
    const std::string text = common::AlertStateText(*parsed);
    fuzz::Require(common::AlertStateText(loaded) == text);
    const auto again = common::ParseAlertState(text);
    fuzz::Require(again && common::AlertStateText(*again) == text);
    for (const std::string& held : common::HoldingConditions(*parsed))
        for (char c : held)
            fuzz::Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    return 0;
}
