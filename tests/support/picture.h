#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The charts' pictures read back, so that a test compares what a viewer
// would see: a BMP as the writer stores it, a PNG by libpng's own reader.
namespace picture {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row after row from the top
    std::string error;               // why the bytes are no such picture; empty when they are
};

// A 24-bit bottom-up BMP with the 54-byte headers.
Pixels DecodeBmp(std::string_view bytes);

// Any PNG libpng reads, expanded to 8-bit RGB; `error` also names a PNG that
// is not 8-bit RGB without alpha, not interlaced.
Pixels DecodePng(std::string_view bytes);

// The chunk types of a PNG in order ("IHDR", "IDAT", ..., "IEND").
std::vector<std::string> PngChunks(std::string_view bytes);

}  // namespace picture
