/*
 * Wraps a libavcodec MPEG-4 decoder: Init opens the context under g_CodecLock, and Decode feeds a
 * payload through m_input, reallocates the output when the frame's size differs, and converts
 * 4-byte pixels bottom-up into m_pOutput through m_scaler.
 */
#include "orvend_viewer/engine/xvid_decoder.h"

#include "media/codec_lock.h"
#include "media/decoder_context.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

CXvidDecoder::~CXvidDecoder()
{
    Destroy();
    av_freep(&m_pOutput);
}

bool CXvidDecoder::Init(int nReserved, int nWidth, int nHeight, int nBytesPerPixel, int nColourSpace, int /*bUseSimd*/)
{
    // Init may run again: the old context and frame are released first.
    Destroy();
    m_nReserved = nReserved;
    m_nColourSpace = nColourSpace;
    // The result is not checked: a rejected size leaves m_pOutput null, and Decode then
    // reallocates from the first frame's own size.
    AllocOutput(nWidth, nHeight, nBytesPerPixel);

    CSingleLock lock(g_CodecLock);
    m_pFrame = av_frame_alloc();
    DECODER_OPTIONS options;
    options.nCodecId = AV_CODEC_ID_MPEG4;
    // One payload, one picture: the recorders write no B-frames.
    options.nFlags = AV_CODEC_FLAG_LOW_DELAY;
    m_pContext = m_pFrame ? OpenDecoderContext(options) : nullptr;
    if (!m_pContext)
    {
        Destroy();
        return false;
    }
    return true;
}

bool CXvidDecoder::AllocOutput(int nWidth, int nHeight, int nBytesPerPixel)
{
    av_freep(&m_pOutput);
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nBytesPerPixel = nBytesPerPixel;
    // A size announced by a stream is capped: a damaged header must not make
    // the decoder ask for gigabytes.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > MAX_PICTURE_WIDTH || nHeight > MAX_PICTURE_HEIGHT ||
        nBytesPerPixel <= 0 || nBytesPerPixel > 4)
        return false;
    // The product is formed in size_t, so it does not overflow int.
    m_pOutput = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(nWidth) * nHeight * nBytesPerPixel));
    return m_pOutput != nullptr;
}

bool CXvidDecoder::Decode(const uint8_t* pData, int nLength)
{
    if (!m_pContext)
        return false;
    if (m_input.Decode(m_pContext, m_pFrame, pData, nLength) != DECODE_PICTURE)
        return false;

    bool bDecoded = false;
    // For example, a decoder set up for 704x480 that receives a 352x240 frame reallocates and
    // marks the size as changed.
    if (m_pFrame->width != m_nWidth || m_pFrame->height != m_nHeight || !m_pOutput)
    {
        m_bSizeChanged = 1;
        AllocOutput(m_pFrame->width, m_pFrame->height, m_nBytesPerPixel);
    }
    // Only 4 bytes per pixel are converted; any other size leaves bDecoded false.
    if (m_pOutput && m_nBytesPerPixel == 4 && (!m_scaler.NeedsRebuild(m_pFrame) || m_scaler.Rebuild(m_pFrame)))
    {
        // Bottom-up rows: start at the last row with a negative stride.
        const int nStride = m_nWidth * 4;
        // For 704x480 the destination starts 479 x 2816 bytes in, at the last row.
        bDecoded = m_scaler.Convert(m_pFrame, m_pOutput + static_cast<size_t>(m_nHeight - 1) * nStride, -nStride);
    }
    av_frame_unref(m_pFrame);
    if (!bDecoded)
        return false;
    // The picture in the output is complete but reported as not decoded once.
    if (m_bSizeChanged)
    {
        m_bSizeChanged = 0;
        return false;
    }
    return true;
}

void CXvidDecoder::Destroy()
{
    // Called from Init and the destructor too; m_pOutput is kept here.
    CSingleLock lock(g_CodecLock);
    CloseDecoderContext(m_pContext);
    av_frame_free(&m_pFrame);
    m_scaler.Free();
    m_input.Free();
}
