#include "media/decode_support.h"
#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/core/picture_scaler.h"
#include "orvend_viewer/engine/frame_decode.h"
#include "orvend_viewer/engine/h264_decoder.h"
#include "orvend_viewer/engine/xvid_decoder.h"
#include "tests/support/output_capture.h"
#include "tests/support/video_refs.h"

extern "C"
{
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

namespace
{

// The reference picture in BGRA, converted from the host decoder's yuv420p by
// this build's own scaler: a picture decoded to the same YUV converts to the
// same bytes.
std::vector<uint8_t> ReferenceBgra(const VIDEO_REF& ref, size_t nFrame)
{
    const VIDEO_REF_FRAME& f = ref.frames[nFrame];
    AVFrame* pFrame = av_frame_alloc();
    pFrame->width = f.nWidth;
    pFrame->height = f.nHeight;
    pFrame->format = AV_PIX_FMT_YUV420P;
    av_image_fill_arrays(pFrame->data, pFrame->linesize, ref.yuv.data() + ref.YuvOffset(nFrame), AV_PIX_FMT_YUV420P,
                         f.nWidth, f.nHeight, 1);
    std::vector<uint8_t> bgra(static_cast<size_t>(f.nWidth) * f.nHeight * 4);
    CPackedScaler scaler(PACKED_BGRA);
    if (!scaler.Rebuild(pFrame) || !scaler.Convert(pFrame, bgra.data(), f.nWidth * 4))
        bgra.clear();
    av_frame_free(&pFrame);
    return bgra;
}

// Peak signal-to-noise ratio of two equal-sized byte pictures, colour bytes only.
double Psnr(const uint8_t* a, const uint8_t* b, size_t nBytes)
{
    double dSum = 0;
    size_t nCount = 0;
    for (size_t i = 0; i < nBytes; ++i)
    {
        if (i % 4 == 3)
            continue;
        const double d = static_cast<double>(a[i]) - b[i];
        dSum += d * d;
        ++nCount;
    }
    if (dSum == 0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (dSum / nCount));
}

// The least agreement of an MPEG-4 picture with the host decoder's, in dB.
constexpr double MPEG4_MIN_PSNR = 40.0;

class H264PixelTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(H264PixelTest, EveryFrameMatchesTheReferenceDecode)
{
    const VIDEO_REF ref = LoadVideoRef(GetParam());
    ASSERT_FALSE(ref.frames.empty()) << "no reference stream " << GetParam();
    COutputCapture capture;
    CH264Decoder decoder;
    // The decoders are opened for the largest picture and take the stream's own size.
    ASSERT_TRUE(decoder.Init(1920, 1100));
    for (size_t i = 0; i < ref.frames.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const std::vector<uint8_t> record = ref.Record(i);
        ASSERT_TRUE(decoder.Decode(record.data(), ref.frames[i].nLength));
        ASSERT_EQ(ref.frames[i].nWidth, decoder.m_nWidth);
        ASSERT_EQ(ref.frames[i].nHeight, decoder.m_nHeight);
        const std::vector<uint8_t> want = ReferenceBgra(ref, i);
        ASSERT_EQ(0, std::memcmp(want.data(), decoder.m_pOutput, want.size()));
        // And close to the host ffmpeg's own BGRA conversion (its SIMD paths
        // round a little differently).
        EXPECT_GT(Psnr(ref.bgra.data() + ref.BgraOffset(i), decoder.m_pOutput, want.size()), 45.0);
    }
    EXPECT_TRUE(capture.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Streams, H264PixelTest,
                         ::testing::Values("h264_352x288", "h264_704x576", "h264_1920x1080", "h264_size_change",
                                           "h264_480x272", "h264_non_idr_352x288"));

TEST(H264DecoderTest, AFreshDecoderStartsAtAnIntraPictureOnly)
{
    // Key frames 0 and 10 of both streams; the second's are non-IDR I pictures.
    struct START_CASE
    {
        const char* pszStream;
        size_t nFirst;
        bool bPicture;
    };
    const START_CASE cases[] = {
        {"h264_352x288", 10, true},         {"h264_352x288", 11, false},         {"h264_non_idr_352x288", 0, true},
        {"h264_non_idr_352x288", 10, true}, {"h264_non_idr_352x288", 11, false},
    };
    for (const START_CASE& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pszStream << " from frame " << c.nFirst);
        const VIDEO_REF ref = LoadVideoRef(c.pszStream);
        ASSERT_EQ(20u, ref.frames.size());
        COutputCapture capture;
        CH264Decoder decoder;
        ASSERT_TRUE(decoder.Init(352, 288));
        std::vector<uint8_t> record = ref.Record(c.nFirst);
        // A picture that refers to pictures never decoded is no picture.
        ASSERT_EQ(c.bPicture, decoder.Decode(record.data(), ref.frames[c.nFirst].nLength));
        EXPECT_EQ(!c.bPicture, capture.HasDebugLine(L"Decoding Fail\n"));
        if (!c.bPicture)
            continue;
        // From there on the pictures are the straight decode's.
        for (size_t i = c.nFirst; i < c.nFirst + 3; ++i)
        {
            SCOPED_TRACE(testing::Message() << "frame " << i);
            record = ref.Record(i);
            if (i > c.nFirst)
            {
                ASSERT_TRUE(decoder.Decode(record.data(), ref.frames[i].nLength));
            }
            const std::vector<uint8_t> want = ReferenceBgra(ref, i);
            ASSERT_EQ(want.size(), static_cast<size_t>(decoder.m_nWidth) * decoder.m_nHeight * 4);
            EXPECT_EQ(0, std::memcmp(want.data(), decoder.m_pOutput, want.size()));
        }
    }
}

TEST(H264DecoderTest, BadInputGivesNoPictureAndNoCrash)
{
    const VIDEO_REF ref = LoadVideoRef("h264_704x576");
    ASSERT_GT(ref.frames.size(), 2u);
    COutputCapture capture;
    CH264Decoder decoder;
    std::vector<uint8_t> record = ref.Record(0);

    EXPECT_FALSE(decoder.Decode(record.data(), ref.frames[0].nLength)) << "not opened";
    ASSERT_TRUE(decoder.Init(704, 576));
    EXPECT_FALSE(decoder.Decode(record.data(), 0));
    EXPECT_FALSE(decoder.Decode(record.data(), -5));
    EXPECT_FALSE(decoder.Decode(nullptr, 100));

    // A key frame cut in the middle of its slice is refused, not concealed.
    EXPECT_FALSE(decoder.Decode(record.data(), ref.frames[0].nLength / 2));
    EXPECT_TRUE(capture.HasDebugLine(L"Decoding Fail\n"));
    ASSERT_TRUE(decoder.Decode(record.data(), ref.frames[0].nLength));

    // Garbage of every byte value never crashes the decoder.
    std::vector<uint8_t> garbage(32 + 4096);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 131 + 7);
    for (int nRound = 0; nRound < 20; ++nRound)
    {
        garbage[32 + nRound] ^= 0x5A;
        decoder.Decode(garbage.data(), 4096);
        decoder.DecodeReopen(garbage.data(), 4096);
    }
    decoder.Release();
    decoder.Release();
    EXPECT_FALSE(decoder.Decode(record.data(), ref.frames[0].nLength));
}

TEST(H264DecoderTest, ReopenAfterAFailureDecodesTheNextKeyFrame)
{
    const VIDEO_REF ref = LoadVideoRef("h264_size_change");
    ASSERT_FALSE(ref.frames.empty());
    COutputCapture capture;
    CH264Decoder decoder;
    ASSERT_TRUE(decoder.Init(1920, 1100));
    std::vector<uint8_t> record = ref.Record(0);
    ASSERT_TRUE(decoder.DecodeReopen(record.data(), ref.frames[0].nLength));
    EXPECT_FALSE(decoder.DecodeReopen(record.data(), 10));
    // Reopened: the next key frame decodes, at its own size.
    size_t nKey = 1;
    while (nKey < ref.frames.size() && ref.frames[nKey].nType != 1)
        ++nKey;
    ASSERT_LT(nKey, ref.frames.size());
    record = ref.Record(nKey);
    ASSERT_TRUE(decoder.DecodeReopen(record.data(), ref.frames[nKey].nLength));
    EXPECT_EQ(ref.frames[nKey].nWidth, decoder.m_nWidth);
    EXPECT_EQ(0, std::memcmp(ReferenceBgra(ref, nKey).data(), decoder.m_pOutput, ReferenceBgra(ref, nKey).size()));
}

TEST(XvidDecoderTest, FirstPictureIsReportedLateAndRowsAreBottomUp)
{
    const VIDEO_REF ref = LoadVideoRef("mpeg4_720x576");
    ASSERT_GT(ref.frames.size(), 3u);
    CXvidDecoder decoder;
    EXPECT_FALSE(decoder.Decode(ref.payloads.data(), ref.frames[0].nLength)) << "not created";
    ASSERT_TRUE(decoder.Init(0, 720, 576, 4, XVID_CSP_BGRA_FLIPPED, 0));

    const std::vector<uint8_t> first = ref.Record(0, 0);
    // The payload holds the VOL and the first picture: one call decodes both,
    // and the first picture after creation is reported as not decoded.
    EXPECT_FALSE(decoder.Decode(first.data(), ref.frames[0].nLength));
    EXPECT_TRUE(decoder.Decode(first.data(), ref.frames[0].nLength));
    for (size_t i = 1; i < ref.frames.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const std::vector<uint8_t> payload = ref.Record(i, 0);
        ASSERT_TRUE(decoder.Decode(payload.data(), ref.frames[i].nLength));
        ASSERT_EQ(720, decoder.m_nWidth);
        ASSERT_EQ(576, decoder.m_nHeight);
        // The picture arrives bottom-up: flip the reference to compare.
        const std::vector<uint8_t> want = ReferenceBgra(ref, i);
        const size_t nRow = 720 * 4;
        std::vector<uint8_t> flipped(want.size());
        for (int nLine = 0; nLine < 576; ++nLine)
            std::memcpy(flipped.data() + nRow * nLine, want.data() + nRow * (575 - nLine), nRow);
        // Two builds of the MPEG-4 decoder may pick different inverse transforms.
        EXPECT_GT(Psnr(flipped.data(), decoder.m_pOutput, flipped.size()), MPEG4_MIN_PSNR);
    }
    decoder.Destroy();
    const std::vector<uint8_t> again = ref.Record(1, 0);
    EXPECT_FALSE(decoder.Decode(again.data(), ref.frames[1].nLength)) << "destroyed";
}

// A picture record with a pixel buffer of its own.
struct PictureSlot
{
    explicit PictureSlot(size_t nBytes) : pixels(nBytes)
    {
        InitPictureInfo(picture);
        picture.pPixels = pixels.data();
        picture.bFilled = 1;
    }
    std::vector<uint8_t> pixels;
    PICTURE_INFO picture;
};

TEST(FrameDecodeTest, ChannelsWaitForTheirFirstKeyFrame)
{
    const VIDEO_REF ref = LoadVideoRef("h264_704x576");
    ASSERT_GT(ref.frames.size(), 3u);
    COutputCapture capture;
    CFrameDecode bank(DEVTYPE_H264_ADPCM);
    ASSERT_EQ(1, bank.Init(720, 576));
    PictureSlot slot(720 * 576 * 4);

    std::vector<uint8_t> record = ref.Record(1);
    slot.picture.nFrameType = FRAME_TYPE_P;
    EXPECT_EQ(nullptr, bank.Decode(record.data(), ref.frames[1].nLength, 3, slot.picture));
    record = ref.Record(0);
    slot.picture.nFrameType = FRAME_TYPE_I;
    ASSERT_NE(nullptr, bank.Decode(record.data(), ref.frames[0].nLength, 3, slot.picture));
    EXPECT_EQ(3, slot.picture.nChannel);
    EXPECT_EQ(704, slot.picture.nWidth);
    EXPECT_EQ(576, slot.picture.nHeight);
    EXPECT_EQ(PICTURE_INFO_CONSTANT, slot.picture.nConstant);

    // 576 lines: interlaced, so the bank averages the odd rows.
    std::vector<uint8_t> want = ReferenceBgra(ref, 0);
    CFrameDecode::Deinterlace(want.data(), 704, 576);
    EXPECT_EQ(0, std::memcmp(want.data(), slot.pixels.data(), want.size()));

    // A record the reader did not publish gives nothing, though it was decoded.
    record = ref.Record(1);
    slot.picture.nFrameType = FRAME_TYPE_P;
    slot.picture.bFilled = 0;
    EXPECT_EQ(nullptr, bank.Decode(record.data(), ref.frames[1].nLength, 3, slot.picture));
    slot.picture.bFilled = 1;
    record = ref.Record(2);
    EXPECT_NE(nullptr, bank.Decode(record.data(), ref.frames[2].nLength, 3, slot.picture));
}

TEST(FrameDecodeTest, LineAveraging)
{
    // Three rows of two pixels, then one more: row 1 becomes the byte-wise
    // average of rows 0 and 2 (rounded down); row 3, the last of an even
    // height, stays.
    uint8_t pixels[4][8] = {
        {10, 20, 30, 40, 255, 255, 0, 1},
        {99, 99, 99, 99, 99, 99, 99, 99},
        {11, 21, 31, 41, 254, 255, 2, 2},
        {77, 77, 77, 77, 77, 77, 77, 77},
    };
    CFrameDecode::Deinterlace(&pixels[0][0], 2, 4);
    const uint8_t want[8] = {10, 20, 30, 40, 254, 255, 1, 1};
    EXPECT_EQ(0, std::memcmp(want, pixels[1], 8));
    EXPECT_EQ(77, pixels[3][0]);
    EXPECT_EQ(11, pixels[2][0]);
}

TEST(FrameDecodeTest, PicturesOf300LinesOrFewerAreNotAveraged)
{
    const VIDEO_REF ref = LoadVideoRef("h264_352x288");
    ASSERT_FALSE(ref.frames.empty());
    CFrameDecode bank(DEVTYPE_H264_ADPCM);
    ASSERT_EQ(1, bank.Init(720, 576));
    PictureSlot slot(720 * 576 * 4);
    slot.picture.nFrameType = FRAME_TYPE_I;
    const std::vector<uint8_t> record = ref.Record(0);
    ASSERT_NE(nullptr, bank.Decode(record.data(), ref.frames[0].nLength, 0, slot.picture));
    const std::vector<uint8_t> want = ReferenceBgra(ref, 0);
    EXPECT_EQ(0, std::memcmp(want.data(), slot.pixels.data(), want.size()));
}

TEST(FrameDecodeTest, CannedParameterSetsGoInFrontOncePerStandardChange)
{
    const VIDEO_REF ref = LoadVideoRef("h264_canned_pal_h");
    ASSERT_GT(ref.frames.size(), 2u);
    COutputCapture capture;
    CFrameDecode bank(DEVTYPE_H264_G723);
    ASSERT_EQ(1, bank.Init(720, 576));
    PictureSlot slot(720 * 576 * 4);

    int nLogLines = 0;
    for (size_t i = 0; i < ref.frames.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        std::vector<uint8_t> record = ref.Record(i);
        record[20] = PAL_H;
        slot.picture.nFrameType = ref.frames[i].nType;
        ASSERT_NE(nullptr, bank.Decode(record.data(), ref.frames[i].nLength, 0, slot.picture));
        EXPECT_EQ(704, slot.picture.nWidth);
        std::vector<uint8_t> want = ReferenceBgra(ref, i);
        CFrameDecode::Deinterlace(want.data(), 704, 576);
        EXPECT_EQ(0, std::memcmp(want.data(), slot.pixels.data(), want.size()));
        // The payload in the caller's buffer is left as it was.
        EXPECT_EQ(0,
                  std::memcmp(record.data() + 32, ref.payloads.data() + ref.frames[i].nOffset, ref.frames[i].nLength));
    }
    for (const std::wstring& line : capture.DebugLines())
        nLogLines += line == L"NAL PAL_H\n";
    EXPECT_EQ(1, nLogLines);

    // A standard without parameter sets changes only the kept standard: the
    // next PAL_H key frame gets its sets (and its log line) again.
    std::vector<uint8_t> record = ref.Record(0);
    record[20] = 5;
    slot.picture.nFrameType = FRAME_TYPE_I;
    EXPECT_NE(nullptr, bank.Decode(record.data(), ref.frames[0].nLength, 0, slot.picture));
    record[20] = PAL_H;
    EXPECT_NE(nullptr, bank.Decode(record.data(), ref.frames[0].nLength, 0, slot.picture));
    nLogLines = 0;
    for (const std::wstring& line : capture.DebugLines())
        nLogLines += line == L"NAL PAL_H\n";
    EXPECT_EQ(2, nLogLines);
}

TEST(FrameDecodeTest, CameraFramesSkipPredictedSlicesAfterAFailure)
{
    const VIDEO_REF ref = LoadVideoRef("h264_camera_1920x1080");
    ASSERT_GT(ref.frames.size(), 4u);
    COutputCapture capture;
    CFrameDecode bank(DEVTYPE_NETCAM_1100);
    ASSERT_EQ(1, bank.Init(1920, 1100));
    PictureSlot slot(1920 * 1100 * 4);

    const auto decode = [&](size_t i)
    {
        const std::vector<uint8_t> record = ref.Record(i);
        slot.picture.nFrameType = ref.frames[i].nType;
        return bank.Decode(record.data(), ref.frames[i].nLength, 0, slot.picture);
    };
    ASSERT_NE(nullptr, decode(0));
    ASSERT_EQ(1920, slot.picture.nWidth);
    ASSERT_NE(nullptr, decode(1));

    // A payload no longer than the camera header fails and starts the resync.
    std::vector<uint8_t> shortRecord(32 + 159, 0xC0);
    slot.picture.nFrameType = FRAME_TYPE_P;
    EXPECT_EQ(nullptr, bank.Decode(shortRecord.data(), 159, 0, slot.picture));
    // Predicted frames (slice byte 0x9X) are skipped without decoding...
    std::vector<uint8_t> record = ref.Record(2);
    ASSERT_EQ(0x90, record[32 + 164] & 0xF0) << "frame 2 must be a P slice";
    const size_t nFailures = capture.DebugLines().size();
    EXPECT_EQ(nullptr, bank.Decode(record.data(), ref.frames[2].nLength, 0, slot.picture));
    EXPECT_EQ(nFailures, capture.DebugLines().size()) << "nothing decoded, nothing logged";
    // ...until a frame of another kind: the next key frame decodes.
    size_t nKey = 3;
    while (nKey < ref.frames.size() && ref.frames[nKey].nType != FRAME_TYPE_I)
        ++nKey;
    ASSERT_LT(nKey, ref.frames.size());
    EXPECT_NE(nullptr, decode(nKey));
    EXPECT_NE(nullptr, decode(nKey + 1)) << "the resync state was cleared";
}

TEST(FrameDecodeTest, CropAndOversizePictures)
{
    COutputCapture capture;
    {
        const VIDEO_REF ref = LoadVideoRef("h264_480x272");
        ASSERT_FALSE(ref.frames.empty());
        CFrameDecode bank(DEVTYPE_DVR_23000);
        ASSERT_EQ(1, bank.Init(1920, 1100));
        PictureSlot slot(1920 * 1100 * 4);
        slot.picture.nFrameType = FRAME_TYPE_I;
        const std::vector<uint8_t> record = ref.Record(0);
        ASSERT_NE(nullptr, bank.Decode(record.data(), ref.frames[0].nLength, 0, slot.picture));
        EXPECT_EQ(480, slot.picture.nWidth);
        EXPECT_EQ(264, slot.picture.nHeight);
        const std::vector<uint8_t> want = ReferenceBgra(ref, 0);
        EXPECT_EQ(0, std::memcmp(want.data(), slot.pixels.data(), 480 * 264 * 4));
        EXPECT_EQ(0, slot.pixels[480 * 264 * 4]) << "the last 8 rows are not copied";
    }
    {
        // A bank whose callers hold 352 x 288 pictures drops a 704 x 576 one.
        const VIDEO_REF ref = LoadVideoRef("h264_704x576");
        CFrameDecode bank(DEVTYPE_NETCAM_1200);
        ASSERT_EQ(1, bank.Init(352, 288));
        PictureSlot slot(352 * 288 * 4);
        slot.picture.nFrameType = FRAME_TYPE_I;
        const std::vector<uint8_t> record = ref.Record(0);
        EXPECT_EQ(nullptr, bank.Decode(record.data(), ref.frames[0].nLength, 0, slot.picture));
        EXPECT_TRUE(capture.HasDebugLine(L"CFrameDecode : picture 704x576 of channel 1 does not fit, dropped\n"));
    }
    {
        CFrameDecode bank(0);
        EXPECT_EQ(0, bank.Init(720, 576));
        PictureSlot slot(16);
        slot.picture.nFrameType = FRAME_TYPE_I;
        uint8_t record[64] = {};
        EXPECT_EQ(nullptr, bank.Decode(record, 32, 0, slot.picture));
        EXPECT_EQ(nullptr, bank.Decode(record, 32, 20, slot.picture));
    }
}

// The bank converts a picture straight into the caller's record, with no copy
// from a buffer of its own in between, whenever the record takes the whole
// picture; a picture handed on cropped still goes through the decoder's buffer.
// Interlaced pictures come out as the whole picture converted and averaged
// would, whatever rows the bank left unconverted before averaging.
TEST(FrameDecodeTest, PicturesAreConvertedStraightIntoTheRecord)
{
    struct CASE
    {
        int nDeviceType;
        const char* pszStream;
        int nInitWidth;
        int nInitHeight;
        bool bStraight;
    };
    const CASE cases[] = {
        {DEVTYPE_H264_ADPCM, "h264_704x576", 720, 576, true},
        {DEVTYPE_H264_ADPCM, "h264_352x288", 720, 576, true},
        {DEVTYPE_H264_ADPCM, "h264_size_change", 720, 576, true},
        {DEVTYPE_NETCAM_1200, "h264_704x576", 1920, 1100, true},
        {DEVTYPE_NETCAM_1200, "h264_1920x1080", 1920, 1100, true},
        {DEVTYPE_DVR_23000, "h264_480x272", 1920, 1100, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "device type " << c.nDeviceType << ", " << c.pszStream);
        const VIDEO_REF ref = LoadVideoRef(c.pszStream);
        ASSERT_FALSE(ref.frames.empty());
        const bool bInterlacedType = GetDeviceTraits(c.nDeviceType).video.bDeinterlace;
        CFrameDecode bank(c.nDeviceType);
        ASSERT_EQ(1, bank.Init(c.nInitWidth, c.nInitHeight));
        PictureSlot slot(static_cast<size_t>(c.nInitWidth) * c.nInitHeight * 4);
        for (size_t i = 0; i < ref.frames.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "frame " << i);
            const VIDEO_REF_FRAME& f = ref.frames[i];
            const std::vector<uint8_t> record = ref.Record(i);
            slot.picture.nFrameType = f.nType;
            ASSERT_NE(nullptr, bank.Decode(record.data(), f.nLength, 0, slot.picture));
            EXPECT_EQ(c.bStraight, slot.picture.pDecoderPicture == slot.pixels.data());
            std::vector<uint8_t> want = ReferenceBgra(ref, i);
            if (bInterlacedType && f.nHeight >= INTERLACED_MIN_HEIGHT)
                CFrameDecode::Deinterlace(want.data(), f.nWidth, f.nHeight);
            const size_t nShown = static_cast<size_t>(slot.picture.nWidth) * slot.picture.nHeight * 4;
            ASSERT_LE(nShown, want.size());
            ASSERT_EQ(0, std::memcmp(want.data(), slot.pixels.data(), nShown));
        }
    }
}

// Where the display shows a channel smaller than its pictures (a grid cell in
// GDI mode), the picture is made straight at that size, close to the whole
// picture (averaged where the type averages) scaled down; a size that would
// enlarge it, or a picture the type crops, is made whole as before.
TEST(FrameDecodeTest, PicturesAreMadeStraightAtTheShownSize)
{
    struct CASE
    {
        int nDeviceType;
        const char* pszStream;
        int nShownWidth;
        int nShownHeight;
        bool bShownSize;
    };
    const CASE cases[] = {
        {DEVTYPE_H264_ADPCM, "h264_704x576", 350, 288, true}, // even rows only: averaged type
        {DEVTYPE_H264_ADPCM, "h264_704x576", 176, 144, true},
        {DEVTYPE_H264_ADPCM, "h264_704x576", 500, 300, false}, // its even rows would be enlarged: whole
        {DEVTYPE_H264_ADPCM, "h264_704x576", 704, 576, false}, // its own size: whole
        {DEVTYPE_DVR_23000, "h264_1920x1080", 256, 240, true},
        {DEVTYPE_DVR_23000, "h264_1920x1080", 384, 216, true},
        {DEVTYPE_H264_ADPCM, "h264_352x288", 500, 300, false}, // larger: whole
        {DEVTYPE_H264_ADPCM, "h264_352x288", 500, 200, false}, // larger one way
        {DEVTYPE_DVR_23000, "h264_480x272", 240, 136, false},  // cropped: whole
    };
    // Two smoothing scalers of their own kinds agree this closely on the
    // test streams; a picture of another frame, a cut or a shift does not.
    constexpr double kMinPsnr = 30.0;
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "device type " << c.nDeviceType << ", " << c.pszStream << " shown at "
                                        << c.nShownWidth << " x " << c.nShownHeight);
        const VIDEO_REF ref = LoadVideoRef(c.pszStream);
        ASSERT_FALSE(ref.frames.empty());
        const bool bInterlacedType = GetDeviceTraits(c.nDeviceType).video.bDeinterlace;
        CFrameDecode bank(c.nDeviceType);
        ASSERT_EQ(1, bank.Init(1920, 1100));
        PictureSlot slot(size_t(1920) * 1100 * 4);
        for (size_t i = 0; i < ref.frames.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "frame " << i);
            const VIDEO_REF_FRAME& f = ref.frames[i];
            const std::vector<uint8_t> record = ref.Record(i);
            slot.picture.nFrameType = f.nType;
            ASSERT_NE(nullptr, bank.Decode(record.data(), f.nLength, 0, slot.picture, c.nShownWidth, c.nShownHeight));
            EXPECT_EQ(c.bShownSize ? 1 : 0, slot.picture.bShownSize);
            if (!c.bShownSize)
            {
                EXPECT_EQ(f.nWidth, slot.picture.nWidth);
                continue;
            }
            ASSERT_EQ(c.nShownWidth, slot.picture.nWidth);
            ASSERT_EQ(c.nShownHeight, slot.picture.nHeight);
            EXPECT_EQ(slot.pixels.data(), slot.picture.pDecoderPicture) << "made straight in the record";
            std::vector<uint8_t> whole = ReferenceBgra(ref, i);
            if (bInterlacedType && f.nHeight >= INTERLACED_MIN_HEIGHT)
                CFrameDecode::Deinterlace(whole.data(), f.nWidth, f.nHeight);
            std::vector<uint8_t> want(size_t(c.nShownWidth) * c.nShownHeight * 4);
            CPictureScaler scaler;
            ASSERT_TRUE(scaler.Scale(whole.data(), f.nWidth, f.nHeight, ptrdiff_t(f.nWidth) * 4, want.data(),
                                     c.nShownWidth, c.nShownHeight, ptrdiff_t(c.nShownWidth) * 4));
            EXPECT_GT(Psnr(want.data(), slot.pixels.data(), want.size()), kMinPsnr);
        }
    }

    // The per-channel model's decoder, with no record to fill: its own buffer.
    const VIDEO_REF ref = LoadVideoRef("h264_1920x1080");
    ASSERT_FALSE(ref.frames.empty());
    CH264Decoder decoder;
    ASSERT_TRUE(decoder.Init(1920, 1100));
    BGRA_TARGET target;
    target.nShownWidth = 320;
    target.nShownHeight = 180;
    const std::vector<uint8_t> record = ref.Record(0);
    ASSERT_TRUE(decoder.Decode(record.data(), ref.frames[0].nLength, &target));
    EXPECT_TRUE(decoder.m_bShownSize);
    EXPECT_EQ(decoder.m_pOutput, decoder.m_pPicture);
    EXPECT_EQ(320, decoder.m_nPictureWidth);
    EXPECT_EQ(180, decoder.m_nPictureHeight);
    EXPECT_EQ(1920, decoder.m_nWidth) << "the picture's own size stays known";
    ASSERT_TRUE(decoder.Decode(ref.Record(1).data(), ref.frames[1].nLength));
    EXPECT_FALSE(decoder.m_bShownSize);
    EXPECT_EQ(1920, decoder.m_nPictureWidth);
}

// Rows of every length, with a tail shorter than the widest step of the
// averaging, against the byte-wise rounded-down average itself.
TEST(FrameDecodeTest, LineAveragingOfEveryRowLength)
{
    uint32_t nSeed = 12345;
    const auto nextByte = [&nSeed]
    {
        nSeed = nSeed * 1103515245u + 12345u;
        return static_cast<uint8_t>(nSeed >> 16);
    };
    for (const int nWidth : {1, 2, 3, 4, 5, 7, 8, 9, 17, 704})
    {
        SCOPED_TRACE(testing::Message() << "width " << nWidth);
        const int nHeight = 7;
        const size_t nRow = static_cast<size_t>(nWidth) * 4;
        std::vector<uint8_t> pixels(nRow * nHeight);
        for (uint8_t& byte : pixels)
            byte = nextByte();
        // Extremes side by side: 255 and 254 round down to 254, 0 and 1 to 0.
        pixels[0] = 255;
        pixels[2 * nRow] = 254;
        pixels[1] = 0;
        pixels[2 * nRow + 1] = 1;
        std::vector<uint8_t> want = pixels;
        for (int nLine = 1; nLine < nHeight - 1; nLine += 2)
            for (size_t i = 0; i < nRow; ++i)
                want[nLine * nRow + i] =
                    static_cast<uint8_t>((want[(nLine - 1) * nRow + i] + want[(nLine + 1) * nRow + i]) >> 1);
        CFrameDecode::Deinterlace(pixels.data(), nWidth, nHeight);
        EXPECT_EQ(want, pixels);
    }
}

TEST(H264DecoderTest, TwentyDecodersOnTwentyThreads)
{
    const VIDEO_REF ref = LoadVideoRef("h264_352x288");
    ASSERT_FALSE(ref.frames.empty());
    std::vector<std::vector<uint8_t>> want;
    for (size_t i = 0; i < ref.frames.size(); ++i)
        want.push_back(ReferenceBgra(ref, i));

    COutputCapture capture;
    std::atomic<int> nMismatches {0};
    std::vector<std::thread> threads;
    for (int nChannel = 0; nChannel < 20; ++nChannel)
    {
        threads.emplace_back(
            [&]()
            {
                CH264Decoder decoder;
                // Opening and closing race with the other channels: the codec lock
                // serialises them.
                for (int nRound = 0; nRound < 3; ++nRound)
                {
                    if (!decoder.Init(352, 288))
                    {
                        ++nMismatches;
                        return;
                    }
                    for (size_t i = 0; i < ref.frames.size(); ++i)
                    {
                        const std::vector<uint8_t> record = ref.Record(i);
                        if (!decoder.Decode(record.data(), ref.frames[i].nLength) ||
                            std::memcmp(want[i].data(), decoder.m_pOutput, want[i].size()) != 0)
                            ++nMismatches;
                    }
                    decoder.Release();
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, nMismatches.load());
}

} // namespace
