/*
 * Builds an FFmpeg decoder context from DECODER_OPTIONS: it finds the decoder by codec id,
 * allocates a context, copies the plain fields into it, then opens it with the named options
 * gathered in a dictionary. Any failure returns null. Finding, allocating, opening and freeing all
 * run under g_CodecLock. Option names FFmpeg did not take are traced one by one, and they count as
 * a failed open.
 */
#include "media/decoder_context.h"

#include "afx/afx_output.h"
#include "media/codec_lock.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
}

namespace
{

// Logs the names FFmpeg left in the dictionary: those it does not know.
void ReportUnknownOptions(const AVDictionary* pLeft)
{
    const AVDictionaryEntry* pEntry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // steps on to the next one.
    while ((pEntry = av_dict_get(pLeft, "", pEntry, AV_DICT_IGNORE_SUFFIX)) != nullptr)
        AfxTrace(L"OpenDecoderContext: unknown option %hs\n", pEntry->key);
}

} // namespace

AVCodecContext* OpenDecoderContext(const DECODER_OPTIONS& options)
{
    CSingleLock lock(g_CodecLock);
    const AVCodec* pCodec = avcodec_find_decoder(static_cast<AVCodecID>(options.nCodecId));
    if (!pCodec)
        return nullptr;
    AVCodecContext* pContext = avcodec_alloc_context3(pCodec);
    if (!pContext)
        return nullptr;
    pContext->width = options.nWidth;
    pContext->height = options.nHeight;
    pContext->thread_count = options.nThreadCount;
    // The flags are or-ed in, so the defaults the allocation set stay.
    pContext->flags |= options.nFlags;
    pContext->flags2 |= options.nFlags2;
    pContext->workaround_bugs = options.nWorkaroundBugs;
    pContext->error_concealment = options.nErrorConcealment;
    // A negative value leaves the codec's own default pixel format.
    if (options.nPixelFormat >= 0)
        pContext->pix_fmt = static_cast<AVPixelFormat>(options.nPixelFormat);
    AVDictionary* pOptions = nullptr;
    for (const CODEC_OPTION& option : options.namedOptions)
    {
        // With flags 0, a repeated name replaces the earlier value.
        if (av_dict_set(&pOptions, option.name.c_str(), option.value.c_str(), 0) < 0)
        {
            av_dict_free(&pOptions);
            avcodec_free_context(&pContext);
            return nullptr;
        }
    }
    // avcodec_open2 takes the options it applies out of the dictionary and
    // leaves the rest; a value it cannot parse fails the open itself.
    if (avcodec_open2(pContext, pCodec, pOptions ? &pOptions : nullptr) < 0 || av_dict_count(pOptions) != 0)
    {
        ReportUnknownOptions(pOptions);
        // avcodec_free_context sets pContext to null, so the return below gives null.
        avcodec_free_context(&pContext);
    }
    av_dict_free(&pOptions);
    return pContext;
}

void CloseDecoderContext(AVCodecContext*& pContext)
{
    CSingleLock lock(g_CodecLock);
    avcodec_free_context(&pContext);
}
