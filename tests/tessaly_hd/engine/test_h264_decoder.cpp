// The high-definition viewer's decoder against the host ffmpeg's decode of
// the same streams (tools/fixtures/video_refs.py): YUYV exactly, BGRA within
// the host converter's SIMD rounding, scaled pictures by their agreement.
#include "tessaly_hd/engine/h264_decoder.h"
#include "tests/support/video_refs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{

// The host's BGRA comes from its 64-bit SIMD converter, which rounds by up to
// 3 per channel differently from this build's.
constexpr int BGRA_TOLERANCE = 3;
// The least agreement, in dB, of a scaled picture with the host's scale of the
// same decode: fast bilinear scaling rounds differently on each processor path.
constexpr double SCALED_MIN_PSNR = 35.0;

int BytesPerPixel(PACKED_FORMAT nFormat)
{
    return nFormat == PACKED_BGRA ? 4 : 2;
}

// The largest difference of two byte runs, alpha bytes of BGRA left out.
int MaxDifference(const uint8_t* a, const uint8_t* b, size_t nBytes, bool bSkipAlpha)
{
    int nMax = 0;
    for (size_t i = 0; i < nBytes; ++i)
        if (!bSkipAlpha || i % 4 != 3)
            nMax = std::max(nMax, std::abs(int {a[i]} - int {b[i]}));
    return nMax;
}

double Psnr(const uint8_t* a, const uint8_t* b, size_t nBytes)
{
    double dSum = 0;
    for (size_t i = 0; i < nBytes; ++i)
    {
        const double d = static_cast<double>(a[i]) - b[i];
        dSum += d * d;
    }
    return dSum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (dSum / nBytes));
}

std::vector<uint8_t> Payload(const VIDEO_REF& ref, size_t nFrame)
{
    const VIDEO_REF_FRAME& f = ref.frames[nFrame];
    return std::vector<uint8_t>(ref.payloads.begin() + static_cast<std::ptrdiff_t>(f.nOffset),
                                ref.payloads.begin() + static_cast<std::ptrdiff_t>(f.nOffset + f.nLength));
}

// Every frame of a case, decoded and converted at its own size, against the
// host's pictures of the format.
void ExpectCaseDecodesAsTheHost(const std::string& name, PACKED_FORMAT nFormat, bool bInterlaced)
{
    SCOPED_TRACE(name + (nFormat == PACKED_BGRA ? " BGRA" : " YUYV"));
    const VIDEO_REF ref = LoadVideoRef(name);
    ASSERT_FALSE(ref.frames.empty()) << "no reference at " << TestDataFile("video_refs", name);
    const std::vector<uint8_t>& pictures = nFormat == PACKED_BGRA ? ref.bgra : ref.yuyv;

    // The engine's channels open for 640 x 360 and convert at the picture's own size.
    CH264Decoder decoder;
    ASSERT_TRUE(decoder.Init(640, 360, nFormat, false));
    size_t nOffset = 0;
    for (size_t i = 0; i < ref.frames.size(); ++i)
    {
        const VIDEO_REF_FRAME& f = ref.frames[i];
        const std::vector<uint8_t> payload = Payload(ref, i);
        ASSERT_TRUE(decoder.Decode(payload.data(), f.nLength)) << "frame " << i;
        EXPECT_EQ(decoder.m_bInterlaced, bInterlaced) << "frame " << i;
        ASSERT_TRUE(decoder.Scale(0, 0)) << "frame " << i;
        ASSERT_EQ(decoder.m_nOutputWidth, f.nWidth);
        ASSERT_EQ(decoder.m_nOutputHeight, f.nHeight);
        EXPECT_EQ(decoder.m_nSourceWidth, f.nWidth);
        EXPECT_EQ(decoder.m_nSourceHeight, f.nHeight);
        const size_t nBytes = static_cast<size_t>(f.nWidth) * f.nHeight * BytesPerPixel(nFormat);
        ASSERT_LE(nOffset + nBytes, pictures.size());
        const int nDifference =
            MaxDifference(decoder.m_pOutput, pictures.data() + nOffset, nBytes, nFormat == PACKED_BGRA);
        EXPECT_LE(nDifference, nFormat == PACKED_BGRA ? BGRA_TOLERANCE : 0) << "frame " << i;
        nOffset += nBytes;
    }
}

TEST(HdH264Decoder, PicturesMatchTheHostDecodeInBothFormats)
{
    // h264_size_change and h264_format_change change the picture's size, and
    // only its pixel format (4:2:2 to 4:2:0), in mid-stream: a converter kept
    // from before would read the new planes by the old layout.
    for (const char* pszCase :
         {"h264_352x288", "h264_704x576", "h264_480x272", "h264_size_change", "h264_format_change", "h264_1920x1080"})
    {
        for (PACKED_FORMAT nFormat : {PACKED_YUYV422, PACKED_BGRA})
        {
            // The 4:2:2 pictures have no exact BGRA reference (the host converts from 4:2:0).
            if (nFormat == PACKED_BGRA && std::strcmp(pszCase, "h264_format_change") == 0)
                continue;
            ExpectCaseDecodesAsTheHost(pszCase, nFormat, false);
        }
    }
}

TEST(HdH264Decoder, InterlacedPicturesComeOutDeinterlaced)
{
    // The reference is the host's decode with the vertical filter applied to
    // each picture on its own. The decoder keeps its pictures for reference:
    // a filter that wrote into them would change every picture predicted
    // from them, so every frame is compared, not the first only.
    ExpectCaseDecodesAsTheHost("h264_interlaced_352x288", PACKED_YUYV422, true);
    ExpectCaseDecodesAsTheHost("h264_interlaced_352x288", PACKED_BGRA, true);
}

TEST(HdH264Decoder, TheConverterIsMadeOnlyWhenASizeOrFormatChanges)
{
    const VIDEO_REF ref = LoadVideoRef("h264_size_change");
    ASSERT_EQ(ref.frames.size(), 20u) << "no reference at " << TestDataFile("video_refs", "h264_size_change");
    CH264Decoder decoder;
    ASSERT_TRUE(decoder.Init(640, 360, PACKED_YUYV422, false));
    struct Step
    {
        size_t nFrame;
        int nWidth;
        int nHeight;
        int nBuilds; // converters made so far
    };
    const Step steps[] = {
        {0, 0, 0, 1},     {1, 0, 0, 1},     {2, 0, 0, 1}, // the picture's own size, again and again
        {3, 640, 360, 2}, {4, 640, 360, 2},               // a chosen size
        {5, 0, 0, 3},     {6, 0, 0, 3},                   // back to the own size
        {10, 0, 0, 4},    {11, 0, 0, 4},                  // the stream's size changes
    };
    size_t nNext = 0;
    for (const Step& step : steps)
    {
        for (; nNext <= step.nFrame; ++nNext)
        {
            const std::vector<uint8_t> payload = Payload(ref, nNext);
            ASSERT_TRUE(decoder.Decode(payload.data(), static_cast<int>(payload.size()))) << nNext;
        }
        ASSERT_TRUE(decoder.Scale(step.nWidth, step.nHeight)) << step.nFrame;
        EXPECT_EQ(decoder.GetConverterBuilds(), step.nBuilds) << "frame " << step.nFrame;
        const int nWidth = step.nWidth ? step.nWidth : ref.frames[step.nFrame].nWidth;
        EXPECT_EQ(decoder.m_nOutputWidth, nWidth) << "frame " << step.nFrame;
    }
}

TEST(HdH264Decoder, ScaledPicturesAgreeWithTheHostScaleAndKeepTheirRowLayout)
{
    const VIDEO_REF ref = LoadVideoRef("h264_704x576");
    const std::vector<uint8_t> scaled = LoadScaledYuyvRef("h264_704x576", 640, 360);
    ASSERT_FALSE(ref.frames.empty()) << "no reference at " << TestDataFile("video_refs", "h264_704x576");
    ASSERT_EQ(scaled.size(), ref.frames.size() * 640 * 360 * 2);

    CH264Decoder decoder;
    ASSERT_TRUE(decoder.Init(640, 360, PACKED_YUYV422, false));
    for (size_t i = 0; i < ref.frames.size(); ++i)
    {
        const std::vector<uint8_t> payload = Payload(ref, i);
        ASSERT_TRUE(decoder.Decode(payload.data(), static_cast<int>(payload.size())));
        ASSERT_TRUE(decoder.Scale(640, 360));
        EXPECT_EQ(decoder.m_nOutputSize, 640 * 2 * 360);
        EXPECT_GE(Psnr(decoder.m_pOutput, scaled.data() + i * 640 * 360 * 2, 640 * 360 * 2), SCALED_MIN_PSNR)
            << "frame " << i;
    }

    // A width that is not a multiple of 32: rows of 720 pixels lie 1440 bytes
    // apart, and the buffer reserves rows of 736 for the converter's writes.
    struct Case
    {
        PACKED_FORMAT nFormat;
        int nWidth;
        int nHeight;
        int nRowBytes;
        int nBufferBytes;
    };
    const Case cases[] = {{PACKED_YUYV422, 720, 576, 1440, 2 * 736 * 576},
                          {PACKED_BGRA, 720, 576, 2880, 4 * 736 * 576},
                          {PACKED_YUYV422, 100, 50, 200, 2 * 128 * 50}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(decoder.Init(640, 360, c.nFormat, false));
        const std::vector<uint8_t> payload = Payload(ref, 0);
        ASSERT_TRUE(decoder.Decode(payload.data(), static_cast<int>(payload.size())));
        ASSERT_TRUE(decoder.Scale(c.nWidth, c.nHeight));
        EXPECT_EQ(decoder.m_nOutputWidth, c.nWidth);
        EXPECT_EQ(decoder.m_nOutputSize, c.nBufferBytes) << c.nWidth;
        // The last row ends at nRowBytes x height; what lies behind stays as allocated (zero).
        const size_t nPicture = static_cast<size_t>(c.nRowBytes) * c.nHeight;
        EXPECT_TRUE(std::all_of(decoder.m_pOutput + nPicture, decoder.m_pOutput + c.nBufferBytes,
                                [](uint8_t b) { return b == 0; }))
            << c.nWidth;
    }
}

TEST(HdH264Decoder, ReInitKeepsTheFormatAndFastMode)
{
    const VIDEO_REF ref = LoadVideoRef("h264_352x288");
    ASSERT_FALSE(ref.frames.empty());
    for (bool bFast : {false, true})
    {
        CH264Decoder decoder;
        ASSERT_TRUE(decoder.Init(0, 0, PACKED_BGRA, bFast));
        ASSERT_TRUE(decoder.ReInit(640, 360));
        EXPECT_TRUE(decoder.IsOpen());
        EXPECT_EQ(decoder.GetFormat(), PACKED_BGRA);
        EXPECT_EQ(decoder.IsFast(), bFast);
        // The key frame decodes in either mode; its picture comes out as BGRA.
        const std::vector<uint8_t> payload = Payload(ref, 0);
        ASSERT_TRUE(decoder.Decode(payload.data(), static_cast<int>(payload.size())));
        ASSERT_TRUE(decoder.Scale(640, 360));
        EXPECT_EQ(decoder.m_nOutputSize, 640 * 360 * 4);
    }
}

TEST(HdH264Decoder, WhatCannotBeDecodedOrConvertedIsRefused)
{
    CH264Decoder closed;
    const uint8_t junk[64] = {0, 0, 0, 1, 0x65, 0xFF, 0x12};
    EXPECT_FALSE(closed.Decode(junk, sizeof(junk)));
    EXPECT_FALSE(closed.Scale(0, 0));

    CH264Decoder decoder;
    ASSERT_TRUE(decoder.Init(640, 360, PACKED_YUYV422, false));
    EXPECT_FALSE(decoder.Scale(0, 0)) << "no picture decoded yet";
    EXPECT_FALSE(decoder.Decode(nullptr, 100));
    EXPECT_FALSE(decoder.Decode(junk, 0));
    EXPECT_FALSE(decoder.Decode(junk, sizeof(junk)));
    EXPECT_FALSE(decoder.Scale(0, 0)) << "the refused payload left no picture";

    // The parameter sets of a key frame, then a picture predicted from a
    // picture never decoded: the decoder holds it back, so no picture comes
    // out, but the stream's size is known from then on.
    const VIDEO_REF ref = LoadVideoRef("h264_704x576");
    ASSERT_FALSE(ref.frames.empty());
    const std::vector<uint8_t> key = Payload(ref, 0);
    const uint8_t idr[] = {0, 0, 1, 0x65};
    const auto itSlice = std::search(key.begin(), key.end(), std::begin(idr), std::end(idr));
    ASSERT_NE(itSlice, key.end());
    const std::vector<uint8_t> headers(key.begin(), itSlice);
    EXPECT_FALSE(decoder.Decode(headers.data(), static_cast<int>(headers.size())));
    const std::vector<uint8_t> predicted = Payload(ref, 1);
    EXPECT_FALSE(decoder.Decode(predicted.data(), static_cast<int>(predicted.size())));
    EXPECT_EQ(decoder.m_nSourceWidth, 704);
    EXPECT_EQ(decoder.m_nSourceHeight, 576);
    EXPECT_FALSE(decoder.Scale(0, 0));
}

} // namespace
