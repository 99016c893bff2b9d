// The printable form of a tool's error output, the text cut into pieces at
// random, against a plain decoding of the whole text: a byte that starts
// no valid shortest-form UTF-8 sequence (by its code point: not overlong,
// no surrogate, none past U+10FFFF) is '?' below 0xa0 and itself above, a
// sequence is '?' when it encodes a C1 control and itself otherwise, an
// ASCII control but tab and line feed is '?'.
//
// Input: one byte seeds the cuts, the rest is the text.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/printable.h"
#include "fuzz/input.h"

namespace {

std::string Plain(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += (b < 0x20 && b != '\t' && b != '\n') || b == 0x7f ? '?' : text[i];
            ++i;
            continue;
        }
        std::size_t length = b >= 0xf8 ? 0 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 0;
        std::uint32_t point = b & (0x7f >> length);
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            valid = (c & 0xc0) == 0x80;
            point = point << 6 | (c & 0x3f);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && point >= least[length] && point <= 0x10ffff &&
                !(point >= 0xd800 && point <= 0xdfff);
        if (valid) {
            if (point < 0xa0)
                out += '?';
            else
                out.append(text.substr(i, length));
            i += length;
        } else {
            out += b < 0xa0 ? '?' : text[i];
            ++i;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::uint32_t seed = data[0] * 0x9E3779B9u + 1;
    const std::string_view text = fuzz::Bytes(data + 1, size - 1);
    auto next_random = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    common::PrintableText printable;
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t piece = next_random() % 6;
        if (piece > text.size() - at) piece = text.size() - at;
        printable.Add(text.substr(at, piece), out);
        at += piece;
    }
    printable.End(out);
    fuzz::Require(out == Plain(text));
    return 0;
}
