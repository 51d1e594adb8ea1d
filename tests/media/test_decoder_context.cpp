// Opening decoder contexts with the options each program asks for.
#include "media/decoder_context.h"

// FFmpeg's headers are C, so they are included with C linkage for this C++ test to link against
// them.
extern "C"
{
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

namespace
{

// Each case opens a context, checks the codec and that every requested flag bit is set, then
// closes it.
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
        // The assert ends the test on a null context, so nothing below dereferences it; the codec
        // id names the failing case.
        ASSERT_NE(pContext, nullptr) << c.nCodecId;
        EXPECT_EQ(pContext->codec_id, c.nCodecId);
        // Masking with the requested bits lets the opener set further flags without failing the
        // case.
        EXPECT_EQ(pContext->flags & c.nFlags, c.nFlags);
        EXPECT_EQ(pContext->flags2 & c.nFlags2, c.nFlags2);
        CloseDecoderContext(pContext);
        // The close takes the caller's pointer and clears it, so a second close of the same
        // variable sees null.
        EXPECT_EQ(pContext, nullptr);
    }
}

TEST(DecoderContext, ADecoderTheBuildLacksGivesNone)
{
    DECODER_OPTIONS options;
    options.nCodecId = AV_CODEC_ID_HEVC;
    EXPECT_EQ(OpenDecoderContext(options), nullptr);
    AVCodecContext* pNone = nullptr;
    CloseDecoderContext(pNone); // closing nothing is harmless
}

} // namespace

namespace
{

// Named options land in the fields FFmpeg's option table names, override the
// fields of DECODER_OPTIONS, and a name FFmpeg does not know refuses the open.
TEST(DecoderContext, NamedOptionsSetTheFieldsTheyName)
{
    DECODER_OPTIONS options;
    options.nCodecId = AV_CODEC_ID_H264;
    // The named "ec" option below overrides this field, so the open yields FF_EC_DEBLOCK alone,
    // without FF_EC_GUESS_MVS.
    options.nErrorConcealment = FF_EC_GUESS_MVS | FF_EC_DEBLOCK;
    options.namedOptions = {
        {"threads", "2"},       {"idct", "auto"},    {"bug", "autodetect"},       {"ec", "deblock"},
        {"flags", "low_delay"}, {"flags2", "+fast"}, {"skip_loop_filter", "all"}, {"skip_frame", "noref"},
        {"skip_idct", "all"},   {"refs", "1"}};
    AVCodecContext* pContext = OpenDecoderContext(options);
    ASSERT_NE(pContext, nullptr);
    EXPECT_EQ(pContext->thread_count, 2);
    EXPECT_EQ(pContext->idct_algo, FF_IDCT_AUTO);
    EXPECT_EQ(pContext->workaround_bugs, FF_BUG_AUTODETECT);
    EXPECT_EQ(pContext->error_concealment, FF_EC_DEBLOCK);
    // "low_delay" without a sign replaces the whole flags value, while "+fast" adds a bit to
    // flags2, so only that bit is checked there.
    EXPECT_EQ(pContext->flags, AV_CODEC_FLAG_LOW_DELAY);
    EXPECT_NE(pContext->flags2 & AV_CODEC_FLAG2_FAST, 0);
    EXPECT_EQ(pContext->skip_loop_filter, AVDISCARD_ALL);
    EXPECT_EQ(pContext->skip_frame, AVDISCARD_NONREF);
    EXPECT_EQ(pContext->skip_idct, AVDISCARD_ALL);
    EXPECT_EQ(pContext->refs, 1);
    CloseDecoderContext(pContext);

    // One name FFmpeg does not know, and one known name whose value is not among its constants:
    // each makes the open return null.
    for (const CODEC_OPTION& wrong : {CODEC_OPTION {"no_such_option", "1"}, CODEC_OPTION {"skip_frame", "sometimes"}})
    {
        DECODER_OPTIONS refused;
        refused.nCodecId = AV_CODEC_ID_H264;
        refused.namedOptions = {wrong};
        EXPECT_EQ(OpenDecoderContext(refused), nullptr) << wrong.name << "=" << wrong.value;
    }
}

} // namespace
