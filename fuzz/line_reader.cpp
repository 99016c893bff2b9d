// The line reader at many block sizes against a plain split of the same
// bytes (LF, CR and CR LF end a line; a line is cut at 255 characters, the
// rest of it skipped; a last line may have no end, which Ended tells).
// Between lines the look-aheads the parsers use are asked too: AtEnd,
// OnlyBlanksLeft, and Ensure with a Skip of part of what it made available.
//
// Input: two bytes pick the block size, one seeds the order of the calls,
// the rest is the file.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/file.h"
#include "common/linereader.h"
#include "common/shortstring.h"
#include "fuzz/input.h"

namespace {

bool OnlyBlanks(std::string_view rest) {
    return rest.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t pick = std::size_t{data[0]} << 8 | data[1];
    const std::size_t block = pick >= 0xF000 ? std::size_t{1} << 16 : pick % 300 + 1;
    std::uint32_t seed = data[2] * 0x9E3779B9u + 1;
    const std::string_view text = fuzz::Bytes(data + 3, size - 3);
    const std::string& path = fuzz::InputFile(text);

    auto next_random = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };

    common::File file = common::File::OpenRead(path);
    common::LineReader reader(file, block);
    std::size_t at = 0;  // where the plain split stands
    while (at < text.size()) {
        switch (next_random() % 8) {
            case 0:
                fuzz::Require(!reader.AtEnd());
                break;
            case 1:
                fuzz::Require(reader.OnlyBlanksLeft() == OnlyBlanks(text.substr(at)));
                break;
            case 2: {
                const std::size_t n = next_random() % 300 + 1;
                const bool enough = reader.Ensure(n);
                fuzz::Require(enough == (text.size() - at >= n));
                if (!enough) break;
                fuzz::Require(std::memcmp(reader.Cursor(), text.data() + at, n) == 0);
                const std::size_t skip = next_random() % (n + 1);
                reader.Skip(skip);
                at += skip;
                break;
            }
            default: {
                const std::size_t start = at;
                std::string_view whole = fuzz::NextLine(text, at);
                fuzz::Require(reader.ReadLine() == common::CutShort(whole));
                fuzz::Require(reader.Ended() == (at > start + whole.size()));
            }
        }
    }
    fuzz::Require(reader.AtEnd() && reader.OnlyBlanksLeft() && reader.ReadLine().empty());
    file.Close();
    return 0;
}
