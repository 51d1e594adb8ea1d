// The scaler converts to the packed format it was made for: BGRA for the
// multi-device viewer's surfaces, YUYV 4:2:2 for a video processor.
#include "media/decode_support.h"

extern "C"
{
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// The scaler's vector code reads and writes whole blocks past the end of
// a row as small as these: every buffer has room behind it, as a decoder's
// and a surface's have.
constexpr size_t kSlack = 64;

// A 4x2 YUV 4:2:0 picture: luma 16, 80, 160, 235 across each row, no colour.
struct GreyPicture
{
    static constexpr int kWidth = 4;
    static constexpr int kHeight = 2;
    uint8_t luma[kWidth * kHeight + kSlack] = {16, 80, 160, 235, 16, 80, 160, 235};
    uint8_t blue[kWidth / 2 + kSlack] = {128, 128}; // one chroma row for both luma rows
    uint8_t red[kWidth / 2 + kSlack] = {128, 128};
    const uint8_t* planes[4] = {luma, blue, red, nullptr};
    int strides[4] = {kWidth, kWidth / 2, kWidth / 2, 0};
};

TEST(PackedScaler, ConvertsToTheFormatItWasMadeFor)
{
    GreyPicture picture;

    CPackedScaler yuyv(PACKED_YUYV422);
    std::vector<uint8_t> packed(GreyPicture::kWidth * GreyPicture::kHeight * 2 + kSlack);
    ASSERT_TRUE(yuyv.ConvertPlanes(picture.planes, picture.strides, GreyPicture::kWidth, GreyPicture::kHeight,
                                   AV_PIX_FMT_YUV420P, packed.data(), GreyPicture::kWidth * 2));
    const std::vector<uint8_t> wantRow = {16, 128, 80, 128, 160, 128, 235, 128};
    EXPECT_EQ(wantRow, std::vector<uint8_t>(packed.begin(), packed.begin() + 8));
    EXPECT_EQ(wantRow, std::vector<uint8_t>(packed.begin() + 8, packed.begin() + 16));

    CPackedScaler bgra(PACKED_BGRA);
    std::vector<uint8_t> pixels(GreyPicture::kWidth * GreyPicture::kHeight * 4 + kSlack);
    ASSERT_TRUE(bgra.ConvertPlanes(picture.planes, picture.strides, GreyPicture::kWidth, GreyPicture::kHeight,
                                   AV_PIX_FMT_YUV420P, pixels.data(), GreyPicture::kWidth * 4));
    // Grey stays grey, darkest to lightest, and the luma range is stretched
    // to full range: 16 is black and 235 white.
    for (int i = 0; i < GreyPicture::kWidth; ++i)
    {
        const uint8_t* pPixel = &pixels[i * 4];
        EXPECT_EQ(pPixel[0], pPixel[1]) << i;
        EXPECT_EQ(pPixel[1], pPixel[2]) << i;
    }
    EXPECT_EQ(0, pixels[0]);
    EXPECT_EQ(255, pixels[12]);
    EXPECT_LT(pixels[4], pixels[8]);
}

} // namespace
