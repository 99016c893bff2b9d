#pragma once

#include <array>
#include <cstdint>

namespace bitmap {

inline constexpr int kHeaderBytes = 54;

// Bytes of one stored row: three a pixel, padded with zeros to a multiple of 4.
constexpr std::uint32_t RowBytes(int width) {
    return (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
}

// The "BM" signature, BM_HEADER and BM_iHEADER of a 24-bit picture.
std::array<std::uint8_t, kHeaderBytes> BitmapHeader(int width, int height);

// Writes a picture of colour words (blue in bits 0-7, green 8-15, red 16-23;
// the top byte is never written), given column after column as [x][y] with
// y = 0 at the top, as an uncompressed 24-bit bitmap: the three headers, then
// the rows from the bottom row up, as many whole rows a write as fit in
// 64 KiB. Every write and the final close of `fd` are checked by the
// input/output failure convention.
void WriteBitmap(const std::uint32_t* pixels, int width, int height, int fd = 1);

}  // namespace bitmap
