#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/output.h"

namespace bitmap {

inline constexpr int kHeaderBytes = 54;

// Bytes of one stored row: three a pixel, padded with zeros to a multiple of 4.
constexpr std::uint32_t RowBytes(int width) {
    return (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
}

// The 54 bytes before the rows of a 24-bit picture: the "BM" signature, the
// rest of the file header, and the 40-byte information header.
std::array<std::uint8_t, kHeaderBytes> BitmapHeader(int width, int height);

// The charts' picture formats: the BMP, and a PNG of the same pixels.
enum class Format { kBmp, kPng };

// The options both charts take, and their lines of the charts' --help.
inline constexpr common::Option kPictureOptions[] = {{"--png", "", false}, common::kOutputOption};
inline constexpr const char* kPictureOptionsUsage =
    "  --png          a PNG of the same pixels instead of the BMP\n"
    "  -o FILE, --output FILE, --output=FILE\n"
    "                 the picture into a fresh file beside FILE, renamed over\n"
    "                 FILE (keeping its mode) once complete; on a message or a\n"
    "                 failure FILE stays as it was\n"
    "Options may stand anywhere; a missing or empty FILE, or an option given\n"
    "twice, ends the run with exit status 2 before the log is read.\n";

// The format the parameters ask for: the PNG with --png, else the BMP.
inline Format FormatOf(const common::Parameters& parameters) {
    return parameters.Has("--png") ? Format::kPng : Format::kBmp;
}

// A picture bound for a terminal (no -o, or "-o -", with standard output a
// terminal) would fill the screen with bytes, some of which a terminal
// takes as commands: the run then writes one line saying how to keep the
// picture instead and ends with exit status 2, before the log is read.
void RefusePictureAtTerminal(const common::Parameters& parameters, std::string_view program);

// Writes a picture of colour words (blue in bits 0-7, green 8-15, red 16-23;
// the top byte is never written), given column after column as [x][y] with
// y = 0 at the top, as an uncompressed 24-bit bitmap: the three headers, then
// the rows from the bottom row up, as many whole rows a write as fit in
// 64 KiB. Every write is checked by the input/output failure convention; the
// caller commits `out`.
void WriteBitmap(const std::uint32_t* pixels, int width, int height, common::Output& out);

// The same picture as a PNG (8-bit RGB, no alpha, not interlaced, no chunk
// but IHDR, IDAT and IEND: the same pixels give the same bytes), by libpng.
void WritePng(const std::uint32_t* pixels, int width, int height, common::Output& out);

// WriteBitmap or WritePng.
void WritePicture(const std::uint32_t* pixels, int width, int height, Format format,
                  common::Output& out);

}  // namespace bitmap
