#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "common/fail.h"
#include "netchart/bitmap/bitmap.h"

namespace bitmap {
namespace {

// libpng hands its output over in pieces of a few bytes (a chunk's length,
// type, data and check value apart); they go out in writes of about 64 KiB,
// as the BMP's rows do.
constexpr std::size_t kWriteBytes = 1 << 16;

// Every row filtered against the one above, zlib's level 5 and default
// strategy, IDAT chunks of 64 KiB: the balance of bytes and time, where the
// levels above cost far more time for few bytes and the levels below miss
// the size target. Performance-critical: run `bench/run.sh png` before
// changing it.
constexpr int kCompressionLevel = 5;
constexpr std::size_t kChunkBytes = 1 << 16;

struct Sink {
    common::Output* out;
    std::string pending;
};

void Send(png_structp png, png_bytep data, png_size_t size) {
    Sink& sink = *static_cast<Sink*>(png_get_io_ptr(png));
    sink.pending.append(reinterpret_cast<const char*>(data), size);
    if (sink.pending.size() >= kWriteBytes) {
        sink.out->Write(sink.pending);
        sink.pending.clear();
    }
}

void Flush(png_structp) {}

// libpng fails only when it runs out of memory (or on a picture it is
// handed wrongly, a fault of the program): the run ends by the failure
// convention, which removes the fresh file. It never returns to libpng.
[[noreturn]] void Fail(png_structp png, png_const_charp) {
    Sink& sink = *static_cast<Sink*>(png_get_error_ptr(png));
    common::IoFail(ENOMEM, "compress", sink.out->name());
}

void Warn(png_structp, png_const_charp) {}

}  // namespace

void WritePng(const std::uint32_t* pixels, int width, int height, common::Output& out) {
    Sink sink{&out, {}};
    sink.pending.reserve(kWriteBytes * 2);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, Fail, Warn);
    if (!png) common::IoFail(ENOMEM, "compress", out.name());
    png_infop info = png_create_info_struct(png);
    if (!info) common::IoFail(ENOMEM, "compress", out.name());
    png_set_write_fn(png, &sink, Send, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, kCompressionLevel);
    // Not libpng's default: for filtered rows it would take Z_FILTERED, and
    // every picture's bytes would change.
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_set_compression_buffer_size(png, kChunkBytes);
    png_write_info(png, info);

    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    std::vector<png_byte> row(w * 3);
    for (std::size_t y = 0; y < h; ++y) {
        png_byte* to = row.data();
        for (std::size_t x = 0; x < w; ++x) {
            std::uint32_t c = pixels[x * h + y];
            *to++ = static_cast<png_byte>(c >> 16);
            *to++ = static_cast<png_byte>(c >> 8);
            *to++ = static_cast<png_byte>(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    out.Write(sink.pending);
}

}  // namespace bitmap
