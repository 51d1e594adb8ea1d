// The GDI mode's picture scaler, on small pictures built in the test.
#include "orvend_viewer/core/picture_scaler.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{

using PIXEL = std::array<uint8_t, 4>;

struct Picture
{
    int32_t nWidth;
    int32_t nHeight;
    std::vector<uint8_t> bytes;

    Picture(int32_t w, int32_t h, PIXEL fill = {0, 0, 0, 0}) : nWidth(w), nHeight(h), bytes(size_t(w) * h * 4)
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                Set(x, y, fill);
    }
    void Set(int32_t x, int32_t y, PIXEL p) { std::copy(p.begin(), p.end(), &bytes[(size_t(y) * nWidth + x) * 4]); }
    PIXEL At(int32_t x, int32_t y) const
    {
        const uint8_t* p = &bytes[(size_t(y) * nWidth + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

Picture Scaled(CPictureScaler& scaler, const Picture& src, int32_t w, int32_t h)
{
    Picture dst(w, h, {1, 2, 3, 4});
    EXPECT_TRUE(scaler.Scale(src.bytes.data(), src.nWidth, src.nHeight, ptrdiff_t(src.nWidth) * 4, dst.bytes.data(), w,
                             h, ptrdiff_t(w) * 4));
    return dst;
}

// The grey levels along row 0, first byte of each pixel.
std::vector<int> Row(const Picture& p)
{
    std::vector<int> row;
    for (int32_t x = 0; x < p.nWidth; ++x)
        row.push_back(p.At(x, 0)[0]);
    return row;
}

TEST(PictureScaler, AnAreaOfOneColourKeepsItExactlyAtEverySize)
{
    struct Case
    {
        int32_t nSrcWidth, nSrcHeight, nDstWidth, nDstHeight;
    };
    const Case cases[] = {
        {704, 576, 200, 150},                                                 // a cell of the 20-channel grid
        {704, 576, 1001, 601},                                                // shown alone, enlarged
        {704, 576, 704, 576},  {1920, 1080, 333, 200}, {352, 288, 1001, 150}, // enlarged across, reduced down
        {1, 1, 50, 30},        {7, 3, 2, 1},
    };
    const PIXEL colour = {0, 200, 0, 255};
    CPictureScaler scaler;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nSrcWidth) + " x " + std::to_string(c.nSrcHeight) + " -> " +
                     std::to_string(c.nDstWidth) + " x " + std::to_string(c.nDstHeight));
        const Picture dst = Scaled(scaler, Picture(c.nSrcWidth, c.nSrcHeight, colour), c.nDstWidth, c.nDstHeight);
        int nWrong = 0;
        for (int32_t y = 0; y < c.nDstHeight; ++y)
            for (int32_t x = 0; x < c.nDstWidth; ++x)
                nWrong += dst.At(x, y) != colour;
        EXPECT_EQ(0, nWrong);
    }
}

// Each byte of a pixel is scaled on its own, along rows and columns alike:
// blue follows x alone, green y alone, red is one value, alpha a checkerboard.
TEST(PictureScaler, EachByteOfAPixelIsScaledOnItsOwn)
{
    struct Case
    {
        int32_t nSrcWidth, nSrcHeight, nDstWidth, nDstHeight;
    };
    const Case cases[] = {{64, 48, 200, 150}, {704, 576, 200, 150}, {37, 29, 11, 90}, {5, 3, 1001, 601}};
    CPictureScaler scaler;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nSrcWidth) + " x " + std::to_string(c.nSrcHeight) + " -> " +
                     std::to_string(c.nDstWidth) + " x " + std::to_string(c.nDstHeight));
        Picture src(c.nSrcWidth, c.nSrcHeight);
        for (int32_t y = 0; y < c.nSrcHeight; ++y)
            for (int32_t x = 0; x < c.nSrcWidth; ++x)
                src.Set(x, y,
                        {static_cast<uint8_t>(x * 255 / (c.nSrcWidth - 1)),
                         static_cast<uint8_t>(y * 255 / (c.nSrcHeight - 1)), 77,
                         static_cast<uint8_t>((x + y) % 2 ? 255 : 0)});
        const Picture dst = Scaled(scaler, src, c.nDstWidth, c.nDstHeight);
        int nWrong = 0;
        for (int32_t y = 0; y < c.nDstHeight; ++y)
            for (int32_t x = 0; x < c.nDstWidth; ++x)
            {
                const PIXEL p = dst.At(x, y);
                nWrong += p[0] != dst.At(x, 0)[0] || p[1] != dst.At(0, y)[1] || p[2] != 77;
                if (x > 0)
                    nWrong += p[0] < dst.At(x - 1, y)[0];
                if (y > 0)
                    nWrong += p[1] < dst.At(x, y - 1)[1];
            }
        EXPECT_EQ(0, nWrong);
        if (c.nDstWidth > c.nSrcWidth)
        {
            // Enlarged, the outer columns keep their values.
            EXPECT_EQ(0, dst.At(0, 0)[0]);
            EXPECT_EQ(255, dst.At(c.nDstWidth - 1, 0)[0]);
        }
    }
}

TEST(PictureScaler, EdgesAreBlendedNotStepped)
{
    CPictureScaler scaler;
    Picture edge(2, 1);
    edge.Set(1, 0, {255, 255, 255, 255});
    // Enlarged: the outer pixels keep their values, between them a smooth ramp.
    EXPECT_EQ((std::vector<int> {0, 0, 32, 96, 159, 223, 255, 255}), Row(Scaled(scaler, edge, 8, 1)));

    // Reduced: each output pixel is the mean of what it covers; a lone
    // bright pixel is averaged in, not dropped as a nearest-pixel pick may drop it.
    Picture stripes(4, 1);
    stripes.Set(1, 0, {255, 255, 255, 255});
    stripes.Set(3, 0, {255, 255, 255, 255});
    EXPECT_EQ((std::vector<int> {128, 128}), Row(Scaled(scaler, stripes, 2, 1)));
    Picture dot(9, 9);
    dot.Set(4, 4, {255, 255, 255, 255});
    const Picture thirds = Scaled(scaler, dot, 3, 3);
    EXPECT_EQ(28, thirds.At(1, 1)[0]);
    EXPECT_EQ(0, thirds.At(0, 1)[0]);
}

TEST(PictureScaler, ANegativeStrideReadsThePictureFromItsLastRowUp)
{
    Picture bottomUp(1, 2);
    bottomUp.Set(0, 0, {10, 10, 10, 10}); // shown at the bottom
    bottomUp.Set(0, 1, {90, 90, 90, 90}); // shown at the top
    Picture dst(1, 4);
    CPictureScaler scaler;
    ASSERT_TRUE(scaler.Scale(&bottomUp.bytes[4], 1, 2, -4, dst.bytes.data(), 1, 4, 4));
    EXPECT_EQ(90, dst.At(0, 0)[0]);
    EXPECT_EQ(10, dst.At(0, 3)[0]);
}

TEST(PictureScaler, AnEmptySizeWritesNothing)
{
    CPictureScaler scaler;
    const Picture src(4, 4, {50, 50, 50, 50});
    Picture dst(4, 4, {7, 7, 7, 7});
    EXPECT_FALSE(scaler.Scale(src.bytes.data(), 0, 4, 16, dst.bytes.data(), 4, 4, 16));
    EXPECT_FALSE(scaler.Scale(src.bytes.data(), 4, 4, 16, dst.bytes.data(), 4, 0, 16));
    EXPECT_FALSE(scaler.Scale(nullptr, 4, 4, 16, dst.bytes.data(), 4, 4, 16));
    EXPECT_EQ((PIXEL {7, 7, 7, 7}), dst.At(3, 3));
}

} // namespace
