// The cross-built FFmpeg is complete enough for the programs: the decoders
// they open and the scaler they convert with are linked in.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

TEST(FfmpegBuildTest, DecodersAndScalerArePresent)
{
    for (const AVCodecID id : {AV_CODEC_ID_H264, AV_CODEC_ID_MPEG4})
    {
        const AVCodec* pCodec = avcodec_find_decoder(id);
        ASSERT_NE(nullptr, pCodec) << avcodec_get_name(id);
        AVCodecContext* pContext = avcodec_alloc_context3(pCodec);
        ASSERT_NE(nullptr, pContext);
        EXPECT_EQ(0, avcodec_open2(pContext, pCodec, nullptr)) << avcodec_get_name(id);
        avcodec_free_context(&pContext);
    }
    SwsContext* pScaler = sws_getContext(704, 576, AV_PIX_FMT_YUV420P, 704, 576, AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR,
                                         nullptr, nullptr, nullptr);
    EXPECT_NE(nullptr, pScaler);
    sws_freeContext(pScaler);
}
