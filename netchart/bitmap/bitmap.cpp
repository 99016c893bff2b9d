#include "netchart/bitmap/bitmap.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "common/fail.h"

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
    // written over. The pixels are read down each column for all the rows
    // of a write (across a row each pixel is a whole column away), each as
    // one 4-byte store whose top byte the next pixel's overwrites.
    // Performance-critical: run `bench/run.sh tempchart` before changing it.
    const std::size_t row_bytes = RowBytes(width);
    const std::size_t rows_per_write = std::max<std::size_t>(1, kWriteBytes / row_bytes);
    std::vector<std::uint8_t> rows(row_bytes * rows_per_write, 0);
    const std::size_t h = static_cast<std::size_t>(height);
    const std::size_t w = static_cast<std::size_t>(width);
    for (std::size_t done = 0; done < h; done += rows_per_write) {
        const std::size_t n = std::min(rows_per_write, h - done);
        // Row i of this write is the picture's row y = h - 1 - done - i.
        const std::size_t top = h - 1 - done;
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint32_t* column = pixels + x * h + top;
            std::uint8_t* to = rows.data() + x * 3;
            if (x + 1 < w) {
                for (std::size_t i = 0; i < n; ++i, to += row_bytes)
                    Put32(to, *(column - i));
            } else {
                // The last pixel's store would spill into the pad or the next row.
                for (std::size_t i = 0; i < n; ++i, to += row_bytes) {
                    const std::uint32_t c = *(column - i);
                    to[0] = static_cast<std::uint8_t>(c);
                    to[1] = static_cast<std::uint8_t>(c >> 8);
                    to[2] = static_cast<std::uint8_t>(c >> 16);
                }
            }
        }
        out.Write({reinterpret_cast<const char*>(rows.data()), n * row_bytes});
    }
}

void RefusePictureAtTerminal(const common::Parameters& parameters, std::string_view program) {
    const std::string* file = parameters.Value("-o");
    if ((file && *file != "-") || ::isatty(STDOUT_FILENO) != 1) return;
    std::string line(program);
    line += " writes a picture, not text: redirect it to a file (";
    line += program;
    line += " > chart.";
    line += FormatOf(parameters) == Format::kPng ? "png" : "bmp";
    line += ") or use -o FILE.";
    common::FailWithMessage(line, 2);
}

void WritePicture(const std::uint32_t* pixels, int width, int height, Format format,
                  common::Output& out) {
    if (format == Format::kPng)
        WritePng(pixels, width, height, out);
    else
        WriteBitmap(pixels, width, height, out);
}

}  // namespace bitmap
