#include "media/decoder_context.h"

#include "media/codec_lock.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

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
    pContext->flags |= options.nFlags;
    pContext->flags2 |= options.nFlags2;
    pContext->workaround_bugs = options.nWorkaroundBugs;
    pContext->error_concealment = options.nErrorConcealment;
    if (options.nPixelFormat >= 0)
        pContext->pix_fmt = static_cast<AVPixelFormat>(options.nPixelFormat);
    if (avcodec_open2(pContext, pCodec, nullptr) < 0)
        avcodec_free_context(&pContext);
    return pContext;
}

void CloseDecoderContext(AVCodecContext*& pContext)
{
    CSingleLock lock(g_CodecLock);
    avcodec_free_context(&pContext);
}
