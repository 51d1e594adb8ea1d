// Opening decoder contexts with the options each program asks for.
#include "media/decoder_context.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

namespace
{

TEST(DecoderContext, OpensWithTheOptionsGiven)
{
    struct Case
    {
        int nCodecId;
        int nThreads;
        int nFlags;
        int nFlags2;
    };
    const Case cases[] = {
        {AV_CODEC_ID_H264, 1, AV_CODEC_FLAG_LOW_DELAY | AV_CODEC_FLAG_OUTPUT_CORRUPT, 0},
        {AV_CODEC_ID_H264, 2, AV_CODEC_FLAG_LOW_DELAY, AV_CODEC_FLAG2_FAST},
        {AV_CODEC_ID_MPEG4, 1, AV_CODEC_FLAG_LOW_DELAY, 0},
    };
    for (const Case& c : cases)
    {
        DECODER_OPTIONS options;
        options.nCodecId = c.nCodecId;
        options.nThreadCount = c.nThreads;
        options.nFlags = c.nFlags;
        options.nFlags2 = c.nFlags2;
        AVCodecContext* pContext = OpenDecoderContext(options);
        ASSERT_NE(pContext, nullptr) << c.nCodecId;
        EXPECT_EQ(pContext->codec_id, c.nCodecId);
        EXPECT_EQ(pContext->flags & c.nFlags, c.nFlags);
        EXPECT_EQ(pContext->flags2 & c.nFlags2, c.nFlags2);
        CloseDecoderContext(pContext);
        EXPECT_EQ(pContext, nullptr);
    }
}

TEST(DecoderContext, ADecoderTheBuildLacksGivesNone)
{
    DECODER_OPTIONS options;
    options.nCodecId = AV_CODEC_ID_HEVC;
    EXPECT_EQ(OpenDecoderContext(options), nullptr);
    AVCodecContext* pNone = nullptr;
    CloseDecoderContext(pNone);  // closing nothing is harmless
}

} // namespace
