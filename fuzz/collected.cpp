// statuspage's collected-values loader and lookup against a plain reading of
// the same bytes. A record is a header line "KEY,COUNT" (no comma: no key,
// the whole line the count) and COUNT value lines, which the end of the file
// leaves empty; a count that is no 16-bit integer counts 0, a negative one
// takes no lines. Records stop where only blanks and line ends remain. The
// loader lists the last record first; a lookup gives the first value of the
// last record with the key. The chain is freed, so a leak shows too.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/digits.h"
#include "common/shortstring.h"
#include "fuzz/input.h"
#include "statuspage/collected.h"
#include "statuspage/probes.h"

namespace {

struct Record {
    std::string Key;
    std::int16_t Count = 0;
    std::vector<std::string> Values;
};

std::vector<Record> PlainReading(std::string_view text) {
    std::vector<Record> records;
    std::size_t at = 0;
    while (text.substr(at).find_first_not_of(" \t\r\n") != std::string_view::npos) {
        std::string_view header = common::CutShort(fuzz::NextLine(text, at));
        Record r;
        if (std::size_t comma = header.find(','); comma != std::string_view::npos) {
            r.Key = header.substr(0, comma);
            header.remove_prefix(comma + 1);
        }
        r.Count = static_cast<std::int16_t>(
            common::WholeInteger(header, std::numeric_limits<std::int16_t>::min(),
                                 std::numeric_limits<std::int16_t>::max())
                .value_or(0));
        for (int i = 0; i < r.Count; ++i)
            r.Values.emplace_back(common::CutShort(fuzz::NextLine(text, at)));
        records.push_back(std::move(r));
    }
    return records;
}

std::string PlainLookup(const std::vector<Record>& records, std::string_view key) {
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
        if (r->Key == key) return r->Values.empty() ? std::string() : r->Values.front();
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Bytes(data, size);
    const std::vector<Record> records = PlainReading(text);
    statuspage::PChain list = statuspage::LoadCollected(fuzz::InputFile(text));

    statuspage::PChain node = list;
    for (auto r = records.rbegin(); r != records.rend(); ++r, node = node->Next) {
        fuzz::Require(node != nullptr && node->Key == r->Key && node->Count == r->Count);
        statuspage::PDataStr value = node->Values;
        for (const std::string& expected : r->Values) {
            fuzz::Require(value != nullptr && value->Text == expected);
            value = value->Next;
        }
        fuzz::Require(value == nullptr);
    }
    fuzz::Require(node == nullptr);

    for (const Record& r : records)
        fuzz::Require(statuspage::GetValue(list, r.Key) == PlainLookup(records, r.Key));
    for (std::string_view key : {"", "UPTIME", "TEMPERATURE1"})
        fuzz::Require(statuspage::GetValue(list, key) == PlainLookup(records, key));

    statuspage::FreeChain(list);
    return 0;
}
