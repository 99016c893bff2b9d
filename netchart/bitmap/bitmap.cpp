#include "netchart/bitmap/bitmap.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bitmap {
namespace {

constexpr std::size_t kWriteBytes = 1 << 16;

void Put16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t v) {
    Put16(at, v);
    Put16(at + 2, v >> 16);
}

}  // namespace

std::array<std::uint8_t, kHeaderBytes> BitmapHeader(int width, int height) {
    std::array<std::uint8_t, kHeaderBytes> h{};
    std::uint32_t w = static_cast<std::uint32_t>(width);
    std::uint32_t ht = static_cast<std::uint32_t>(height);
    h[0] = 'B';
    h[1] = 'M';
    Put32(&h[2], RowBytes(width) * ht + kHeaderBytes);  // file size
    Put32(&h[10], kHeaderBytes);                        // pixel data offset
    Put32(&h[14], 40);                                  // information header size
    Put32(&h[18], w);
    Put32(&h[22], ht);  // positive: rows stored bottom-up
    Put16(&h[26], 1);   // planes
    Put16(&h[28], 24);  // bits per pixel
    return h;
}

void WriteBitmap(const std::uint32_t* pixels, int width, int height, common::Output& out) {
    std::array<std::uint8_t, kHeaderBytes> header = BitmapHeader(width, height);
    const char* bytes = reinterpret_cast<const char*>(header.data());
    out.Write({bytes, 2});
    out.Write({bytes + 2, 12});
    out.Write({bytes + 14, 40});

    // Rows go out in writes of about 64 KiB, as one write a row costs a
    // system call each. Each row's pad bytes are zeroed once and never
    // written over. Performance-critical: run `bench/run.sh tempchart`
    // before changing it.
    const std::size_t row_bytes = RowBytes(width);
    const std::size_t rows_per_write = std::max<std::size_t>(1, kWriteBytes / row_bytes);
    std::vector<std::uint8_t> rows(row_bytes * rows_per_write, 0);
    std::size_t filled = 0;
    const std::size_t h = static_cast<std::size_t>(height);
    for (int y = height - 1; y >= 0; --y) {
        std::uint8_t* to = rows.data() + filled * row_bytes;
        for (int x = 0; x < width; ++x) {
            std::uint32_t c = pixels[static_cast<std::size_t>(x) * h + static_cast<std::size_t>(y)];
            *to++ = static_cast<std::uint8_t>(c);
            *to++ = static_cast<std::uint8_t>(c >> 8);
            *to++ = static_cast<std::uint8_t>(c >> 16);
        }
        if (++filled == rows_per_write || y == 0) {
            out.Write({reinterpret_cast<const char*>(rows.data()), filled * row_bytes});
            filled = 0;
        }
    }
}

void WritePicture(const std::uint32_t* pixels, int width, int height, Format format,
                  common::Output& out) {
    if (format == Format::kPng)
        WritePng(pixels, width, height, out);
    else
        WriteBitmap(pixels, width, height, out);
}

}  // namespace bitmap
