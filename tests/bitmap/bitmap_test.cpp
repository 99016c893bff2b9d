/*
 * Checks the bitmap header and the pixel data written after it, byte by byte. Most cases build a
 * column-major pixel table, pass it through WriteToFile and compare offsets in the resulting file,
 * where the header takes the first 54 bytes and stored row k is picture row h - 1 - k. The sizes
 * are picked for their row padding and for how many writes they need. The last case sends the
 * output to a device that refuses it.
 */
#include "netchart/bitmap/bitmap.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> v) {
    std::vector<std::uint8_t> out;
    for (int b : v)
        out.push_back(static_cast<std::uint8_t>(b));
    // The expected lists stop at the last nonzero header byte, so the rest of the header is
    // required to be zero.
    out.resize(bitmap::kHeaderBytes, 0);
    return out;
}

TEST(BitmapHeader, MatchesBothChartPictures) {
    // The size field at byte 2 is little-endian: 620 pixels take 1860 bytes a row, times 140 rows
    // plus 54 is 260454, or 0x03F966, listed as 66 F9 03 00.
    auto traffic = bitmap::BitmapHeader(620, 140);
    EXPECT_EQ(std::vector<std::uint8_t>(traffic.begin(), traffic.end()),
              Bytes({0x42, 0x4D, 0x66, 0xF9, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x36, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x6C, 0x02,
                     0x00, 0x00, 0x8C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x18, 0x00}));
    auto temp = bitmap::BitmapHeader(1460, 220);
    EXPECT_EQ(std::vector<std::uint8_t>(temp.begin(), temp.end()),
              Bytes({0x42, 0x4D, 0x46, 0xB4, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x36, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0xB4, 0x05,
                     0x00, 0x00, 0xDC, 0x00, 0x00, 0x00, 0x01, 0x00, 0x18, 0x00}));
}

std::string WriteToFile(const std::vector<std::uint32_t>& pixels, int w, int h) {
    TempDir dir;
    std::string file = dir / "out.bmp";
    common::Output out(&file);
    bitmap::WriteBitmap(pixels.data(), w, h, out);
    // Committed before the file is read back, so the comparison sees the finished output.
    out.Commit();
    return sandbox::ReadFile(dir / "out.bmp");
}

TEST(WriteBitmap, StoresRowsBottomUpInBlueGreenRedOrder) {
    // 2 by 2: [x][y] column after column, y = 0 at the top.
    std::vector<std::uint32_t> pixels = {0xFF112233, 0x00445566, 0x7F778899, 0x00AABBCC};
    // The four top bytes differ (FF, 00, 7F, 00), and none of them may show up in the stored data.
    std::string file = WriteToFile(pixels, 2, 2);
    ASSERT_EQ(file.size(), 54u + 2 * 8);
    // Bottom row first: (0,1) then (1,1), two pad bytes; then the top row.
    EXPECT_EQ(file.substr(54),
              std::string("\x66\x55\x44\xCC\xBB\xAA\0\0\x33\x22\x11\x99\x88\x77\0\0", 16));
}

TEST(WriteBitmap, PadsA621PixelRowWithOneZeroByte) {
    std::vector<std::uint32_t> pixels(621 * 3, 0xFFFFFF);
    std::string file = WriteToFile(pixels, 621, 3);
    EXPECT_EQ(bitmap::RowBytes(621), 1864u);
    ASSERT_EQ(file.size(), 54u + 3 * 1864);
    auto header = bitmap::BitmapHeader(621, 3);
    EXPECT_EQ(file.substr(0, 54), std::string(header.begin(), header.end()));
    for (std::size_t row = 0; row < 3; ++row) {
        // 621 pixels fill bytes 0 to 1862 of a row. White pixels make the last colour byte FF, so
        // a pad byte that is missing or misplaced shows at once.
        EXPECT_EQ(file[54 + row * 1864 + 1862], '\xFF');
        EXPECT_EQ(file[54 + row * 1864 + 1863], '\0');
    }
}

TEST(WriteBitmap, RowsAcrossSeveralWritesStayInOrderAndPadded) {
    // 621 pixels a row: 1864 bytes, 35 rows a write; 80 rows take three.
    const int w = 621, h = 80;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
    for (int x = 0; x < w; ++x) {
        // Every pixel gets its own colour, so a shifted or swapped row cannot pass. At x = 620 the
        // green byte is 108 and the red byte is 2, since 620 is 2 * 256 + 108.
        for (int y = 0; y < h; ++y)
            pixels[static_cast<std::size_t>(x * h + y)] =
                0xFF000000 | static_cast<std::uint32_t>(x << 8 | y);
    }
    std::string file = WriteToFile(pixels, w, h);
    ASSERT_EQ(file.size(), 54u + 80 * 1864);
    // Stored row k is picture row 79 - k: blue is y, green and red are x.
    for (int k : {0, 34, 35, 69, 70, 79}) {
        // The rows tested lie on both sides of each write boundary (34 and 35, 69 and 70) and at
        // both ends; columns 255 and 256 are where x carries from green into red.
        for (int x : {0, 1, 255, 256, 620}) {
            std::size_t at = 54 + static_cast<std::size_t>(k * 1864 + 3 * x);
            EXPECT_EQ(static_cast<std::uint8_t>(file[at]), 79 - k) << k << "," << x;
            EXPECT_EQ(static_cast<std::uint8_t>(file[at + 1]), x & 255) << k << "," << x;
            EXPECT_EQ(static_cast<std::uint8_t>(file[at + 2]), x >> 8) << k << "," << x;
        }
        EXPECT_EQ(file[54 + static_cast<std::size_t>(k * 1864 + 1863)], '\0') << k;
    }
}

TEST(WriteBitmap, NoPixelTakesAByteOfItsNeighboursOrItsOpacity) {
    // Rows with no pad byte (4 and 1,460 pixels), with one (5), and 30 rows
    // of 1,460 pixels over three writes: every pixel's top byte is set, and
    // each stored byte must be its own pixel's or a zero pad.
    struct Case {
        int width, height;
    };
    for (Case c : {Case{4, 3}, Case{5, 3}, Case{1460, 30}}) {
        const std::size_t w = static_cast<std::size_t>(c.width);
        const std::size_t h = static_cast<std::size_t>(c.height);
        std::vector<std::uint32_t> pixels(w * h);
        for (std::size_t x = 0; x < w; ++x) {
            for (std::size_t y = 0; y < h; ++y)
                pixels[x * h + y] =
                    0xFF000000 | static_cast<std::uint32_t>((x * 131 + y * 7) & 0xFFFFFF);
        }
        const std::string file = WriteToFile(pixels, c.width, c.height);
        const std::size_t row_bytes = bitmap::RowBytes(c.width);
        // Stops the test on a wrong size, because the loops below index the file up to its
        // computed end.
        ASSERT_EQ(file.size(), 54 + row_bytes * h) << c.width;
        for (std::size_t k = 0; k < h; ++k) {
            const std::size_t y = h - 1 - k;
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint32_t colour = pixels[x * h + y];
                for (std::size_t b = 0; b < 3; ++b)
                    ASSERT_EQ(static_cast<std::uint8_t>(file[54 + k * row_bytes + 3 * x + b]),
                              static_cast<std::uint8_t>(colour >> (8 * b)))
                        << c.width << " by " << c.height << ": row " << k << ", pixel " << x;
            }
            // Runs zero times for widths 4 and 1460, whose rows of 12 and 4380 bytes are already
            // multiples of four; width 5 has the single pad byte at 15.
            for (std::size_t at = 3 * w; at < row_bytes; ++at)
                ASSERT_EQ(file[54 + k * row_bytes + at], '\0') << c.width << ": row " << k;
        }
    }
}

TEST(WriteBitmap, AFailedWriteEndsTheRunWithItsErrorNumber) {
    std::vector<std::uint32_t> pixels(4, 0);
    // EXPECT_EXIT runs the block in a child process, so redirecting descriptor 1 leaves the test
    // program's own output alone. Writes to /dev/full fail with ENOSPC, and the child must exit
    // with that number; running off the end of the block would fail the test.
    EXPECT_EXIT(
        {
            ::dup2(::open("/dev/full", O_WRONLY), 1);
            common::Output out(nullptr);
            bitmap::WriteBitmap(pixels.data(), 2, 2, out);
        },
        ::testing::ExitedWithCode(ENOSPC), "");
}

}  // namespace
