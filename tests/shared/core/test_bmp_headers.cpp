// The still image file's headers.
#include "shared/core/bmp_headers.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(BmpHeaders, HeadersAndStride)
{
    struct Case
    {
        int32_t nWidth;
        int32_t nHeight;
        uint64_t nStride;
        uint32_t nFileSize;
    };
    // Each stride is three bytes per pixel rounded up to a multiple of four, and the file size is
    // 54 header bytes plus stride times height: width 3 gives 9, rounded to 12, so 3 x 2 makes 54
    // + 24 = 78.
    const Case cases[] = {{1, 1, 4, 58}, {3, 2, 12, 78}, {4, 1, 12, 66}, {1003, 603, 3012, 54 + 3012 * 603}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nWidth) + " x " + std::to_string(c.nHeight));
        EXPECT_EQ(c.nStride, BmpStride(c.nWidth));
        uint8_t headers[BMP_HEADERS_SIZE];
        ASSERT_TRUE(BuildBmpHeaders(c.nWidth, c.nHeight, headers));
        // Reads a little-endian field; the top byte is widened to uint32_t before its 24-bit shift
        // so a value of 128 or more cannot overflow int.
        const auto u32 = [&](size_t n)
        { return headers[n] | headers[n + 1] << 8 | headers[n + 2] << 16 | uint32_t(headers[n + 3]) << 24; };
        const auto u16 = [&](size_t n) { return headers[n] | headers[n + 1] << 8; };
        EXPECT_EQ('B', headers[0]);
        EXPECT_EQ('M', headers[1]);
        EXPECT_EQ(c.nFileSize, u32(2));
        EXPECT_EQ(0u, u32(6));
        EXPECT_EQ(54u, u32(10));
        EXPECT_EQ(40u, u32(14));
        EXPECT_EQ(uint32_t(c.nWidth), u32(18));
        EXPECT_EQ(uint32_t(c.nHeight), u32(22));
        EXPECT_EQ(1, u16(26));
        EXPECT_EQ(24, u16(28));
        EXPECT_EQ(0u, u32(30));
        EXPECT_EQ(c.nFileSize - 54, u32(34));
        for (size_t n = 38; n < BMP_HEADERS_SIZE; n += 4)
            EXPECT_EQ(0u, u32(n)) << "offset " << n;
    }
    uint8_t headers[BMP_HEADERS_SIZE];
    EXPECT_FALSE(BuildBmpHeaders(0, 10, headers));
    EXPECT_FALSE(BuildBmpHeaders(10, 0, headers));
    // A stride of 120000 times 40000 rows is 4.8 billion bytes, more than the 32-bit size field
    // holds.
    EXPECT_FALSE(BuildBmpHeaders(40000, 40000, headers)) << "past 4 GiB";
}

} // namespace
