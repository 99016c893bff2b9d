#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <string>
#include <vector>

#include "netchart/bitmap/bitmap.h"
#include "tests/support/picture.h"
#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {

std::string Written(const std::vector<std::uint32_t>& pixels, int w, int h, bitmap::Format f) {
    TempDir dir;
    std::string file = dir / "picture";
    common::Output out(&file);
    bitmap::WritePicture(pixels.data(), w, h, f, out);
    out.Commit();
    return sandbox::ReadFile(file);
}

// Column after column, y = 0 at the top; every pixel its own colour, some
// with a top byte that must not show.
std::vector<std::uint32_t> Varied(int w, int h) {
    std::vector<std::uint32_t> pixels;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            pixels.push_back(static_cast<std::uint32_t>(x * 7919 + y * 104729) * 2654435761u |
                             (x % 3 == 0 ? 0x7F000000u : 0));
    return pixels;
}

TEST(WritePng, HoldsTheSamePixelsAsTheBitmap) {
    // 620 by 140 and 1460 by 220 are the sizes browser_test.cpp expects of the chart pictures.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {620, 140}, {1460, 220}, {3, 700}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " by " + std::to_string(h));
        std::vector<std::uint32_t> pixels = Varied(w, h);
        picture::Pixels png = picture::DecodePng(Written(pixels, w, h, bitmap::Format::kPng));
        picture::Pixels bmp = picture::DecodeBmp(Written(pixels, w, h, bitmap::Format::kBmp));
        ASSERT_EQ(png.error, "");
        ASSERT_EQ(bmp.error, "");
        EXPECT_EQ(png.width, w);
        EXPECT_EQ(png.height, h);
        // Fatal, because the loop below indexes the first w pixels and would run past the end of a
        // shorter vector.
        ASSERT_EQ(png.rgb.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        // Agreement alone would let both formats share a mistake, such as swapped axes, so the
        // loop below ties the first row to the table, where (x, 0) lies at x * h.
        EXPECT_EQ(png.rgb, bmp.rgb);
        // The first row from the left: pixel (x, 0) of the table.
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(png.rgb[static_cast<std::size_t>(x)],
                      pixels[static_cast<std::size_t>(x * h)] & 0xFFFFFF)
                << x;
    }
}

// The header fields checked last start at offset 24: 8 signature bytes, 4 of chunk length, 4 of
// chunk type, and 4 each for width and height.
TEST(WritePng, IsTheSameBytesEveryTimeWithNoChunkButThePicture) {
    std::vector<std::uint32_t> pixels = Varied(620, 140);
    std::string first = Written(pixels, 620, 140, bitmap::Format::kPng);
    EXPECT_EQ(Written(pixels, 620, 140, bitmap::Format::kPng), first);
    EXPECT_EQ(first.substr(0, 8), "\x89PNG\r\n\x1a\n");
    std::vector<std::string> chunks = picture::PngChunks(first);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front(), "IHDR");
    EXPECT_EQ(chunks.back(), "IEND");
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i)
        EXPECT_EQ(chunks[i], "IDAT") << i;
    // 8 bits, colour type 2 (RGB), deflate, filter method 0, not interlaced.
    EXPECT_EQ(first.substr(24, 5), std::string("\x08\x02\x00\x00\x00", 5));
}

TEST(WritePng, ACompressiblePictureComesOutSmall) {
    // A chart's flat fill and grid compress to little; a writer that stored
    // its rows uncompressed would give 260,000 bytes.
    std::vector<std::uint32_t> pixels(620 * 140, 0);
    // Columns 0, 15, up to 615 are grey, so all 140 rows hold the same bytes.
    for (int x = 0; x < 620; x += 15)
        for (int y = 0; y < 140; ++y)
            pixels[static_cast<std::size_t>(x * 140 + y)] = 0x404040;
    EXPECT_LT(Written(pixels, 620, 140, bitmap::Format::kPng).size(), 2000u);
}

// The concatenated data of the picture's IDAT chunks.
std::string ImageData(const std::string& png) {
    std::string data;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto* b = reinterpret_cast<const unsigned char*>(png.data() + at);
        std::size_t length =
            std::size_t{b[0]} << 24 | std::size_t{b[1]} << 16 | std::size_t{b[2]} << 8 | b[3];
        if (png.compare(at + 4, 4, "IDAT") == 0) data += png.substr(at + 8, length);
        at += 12 + length;
    }
    return data;
}

// Each row filtered against the one above ("Up"), then zlib at level 5 with
// its default strategy and a 32 KiB window: libpng left to itself would take
// the strategy for filtered data instead, and every picture's bytes would
// change with it.
TEST(WritePng, IsEveryRowUpFilteredAndDeflatedAtLevelFiveWithTheDefaultStrategy) {
    const int w = 620, h = 140;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), 0);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (x % 15 == 0 || y > 100 - x % 37)
                pixels[static_cast<std::size_t>(x * h + y)] =
                    static_cast<std::uint32_t>(0x404040 + (x / 37) * 0x010203);
    std::string rows;
    std::string above(static_cast<std::size_t>(w) * 3, '\0');
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            std::uint32_t c = pixels[static_cast<std::size_t>(x * h + y)];
            row += static_cast<char>(c >> 16);
            row += static_cast<char>(c >> 8);
            row += static_cast<char>(c);
        }
        rows += '\x02';
        for (std::size_t i = 0; i < row.size(); ++i)
            rows += static_cast<char>(row[i] - above[i]);
        above = row;
    }
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 5, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string expected(deflateBound(&z, rows.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(rows.data());
    z.avail_in = static_cast<uInt>(rows.size());
    z.next_out = reinterpret_cast<Bytef*>(expected.data());
    z.avail_out = static_cast<uInt>(expected.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    expected.resize(z.total_out);
    ASSERT_EQ(deflateEnd(&z), Z_OK);
    EXPECT_EQ(ImageData(Written(pixels, w, h, bitmap::Format::kPng)), expected);
}

// The child points descriptor 1 at /dev/full, where a write fails with ENOSPC; the parent's
// standard output stays as it was.
TEST(WritePng, AFailedWriteEndsTheRunWithItsErrorNumber) {
    std::vector<std::uint32_t> pixels = Varied(300, 300);
    EXPECT_EXIT(
        {
            ::dup2(::open("/dev/full", O_WRONLY), 1);
            common::Output out(nullptr);
            bitmap::WritePng(pixels.data(), 300, 300, out);
        },
        ::testing::ExitedWithCode(ENOSPC), "");
}

}  // namespace
