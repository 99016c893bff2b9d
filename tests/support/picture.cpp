/*
 * Decodes BMP and PNG bytes held in memory into the same Pixels form, so pictures of both kinds
 * can be compared directly. DecodeBmp computes the offsets itself, while DecodePng lets libpng
 * pull bytes through a Reader, which also keeps the position and the first message. A libpng error
 * jumps back into Read, and DecodePng then frees the structures and settles the error. PngChunks
 * walks the chunk headers without libpng.
 */
#include "tests/support/picture.h"

#include <png.h>

#include <cstring>

namespace picture {
namespace {

// Starts from the last byte, the highest: 2C 01 00 00 gives 300. The cast to unsigned char keeps
// bytes from 0x80 up from being sign-extended.
std::uint32_t Le32(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint32_t Be32(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

struct Reader {
    std::string_view bytes;
    std::size_t at = 0;
    std::string error;
    std::vector<png_byte> row;  // here, as a jump out of libpng runs no destructor
};

void ReadBytes(png_structp png, png_bytep data, png_size_t size) {
    Reader& r = *static_cast<Reader*>(png_get_io_ptr(png));
    // `at` never passes the end, so the subtraction cannot wrap. png_error does not return, so the
    // copy is not reached.
    if (size > r.bytes.size() - r.at) png_error(png, "truncated");
    std::memcpy(data, r.bytes.data() + r.at, size);
    r.at += size;
}

// libpng requires that an error handler does not return. The message is stored before the jump,
// for DecodePng to report.
void OnError(png_structp png, png_const_charp message) {
    static_cast<Reader*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
    Reader& r = *static_cast<Reader*>(png_get_error_ptr(png));
    // Only the first warning is kept, and a later error replaces it.
    if (r.error.empty()) r.error = std::string("warning: ") + message;
}

}  // namespace

Pixels DecodeBmp(std::string_view b) {
    Pixels p;
    if (b.size() < 54 || b.substr(0, 2) != "BM") {
        p.error = "no BMP header";
        return p;
    }
    p.width = static_cast<int>(Le32(b, 18));
    p.height = static_cast<int>(Le32(b, 22));
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    std::size_t row = (static_cast<std::size_t>(p.width) * 3 + 3) / 4 * 4;
    if (b.size() != 54 + row * static_cast<std::size_t>(p.height)) {
        p.error = "BMP of " + std::to_string(b.size()) + " bytes";
        return p;
    }
    // The file holds the bottom row first, so counting down yields the top row first. Each pixel
    // is stored as blue, green, red.
    for (int y = p.height - 1; y >= 0; --y) {
        std::size_t at = 54 + row * static_cast<std::size_t>(y);
        for (int x = 0; x < p.width; ++x, at += 3) {
            auto c = [&](std::size_t i) { return static_cast<unsigned char>(b[at + i]); };
            p.rgb.push_back(std::uint32_t{c(2)} << 16 | std::uint32_t{c(1)} << 8 | c(0));
        }
    }
    return p;
}

namespace {

// Everything that changes after setjmp lives behind `r`, so the jump back
// finds it as it was left.
void ReadInto(png_structp png, png_infop info, Reader& r, Pixels& p) {
    png_set_read_fn(png, &r, ReadBytes);
    png_read_info(png, info);
    p.width = static_cast<int>(png_get_image_width(png, info));
    p.height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        png_error(png, "not 8-bit RGB without alpha, not interlaced");
    const std::size_t stride = static_cast<std::size_t>(p.width) * 3;
    std::vector<png_byte>& row = r.row;
    row.resize(stride);
    p.rgb.reserve(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    for (int y = 0; y < p.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (std::size_t x = 0; x < stride; x += 3)
            p.rgb.push_back(std::uint32_t{row[x]} << 16 | std::uint32_t{row[x + 1]} << 8 |
                            row[x + 2]);
    }
    // Reads on through IEND, so that r.at shows where the PNG ended and DecodePng can notice bytes
    // after it.
    png_read_end(png, nullptr);
}

bool Read(png_structp png, png_infop info, Reader* r, Pixels* p) {
    // setjmp returns a second time, with a nonzero value, when OnError jumps. This frame must
    // still be active then, so the decoding runs in a call below it.
    if (setjmp(png_jmpbuf(png))) return false;
    ReadInto(png, info, *r, *p);
    return true;
}

}  // namespace

Pixels DecodePng(std::string_view bytes) {
    Pixels p;
    Reader r;
    r.bytes = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, OnError, OnWarning);
    png_infop info = png_create_info_struct(png);
    bool read = Read(png, info, &r, &p);
    png_destroy_read_struct(&png, &info, nullptr);
    // Rows decoded before a failure are dropped, but a width and height already read stay.
    if (!read) p.rgb.clear();
    if (read && r.at != bytes.size()) p.error = "bytes after IEND";
    // A message from libpng wins over the trailing bytes. A mere warning sets the error too,
    // though the pixels are kept.
    if (!r.error.empty()) p.error = r.error;
    return p;
}

std::vector<std::string> PngChunks(std::string_view b) {
    std::vector<std::string> types;
    // Skips the 8-byte signature. Length, type and CRC take 4 bytes each, so an IHDR with 13 bytes
    // of data moves `at` from 8 to 33.
    for (std::size_t at = 8; at + 12 <= b.size();) {
        std::uint32_t length = Be32(b, at);
        types.emplace_back(b.substr(at + 4, 4));
        at += 12 + std::size_t{length};
    }
    return types;
}

}  // namespace picture
