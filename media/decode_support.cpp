/*
 * Wraps one FFmpeg decoder context and one swscale context. CDecoderInput::Decode copies each
 * payload into a reusable, zero-padded buffer, sends it, takes at most one picture back, and turns
 * damaged pictures, or corrupt ones before any intra picture, into DECODE_ERROR. CPackedScaler
 * caches a scaler keyed by input size, input format and output size. The ConvertPlanes forms
 * rebuild it themselves when a key changes; Convert only uses whatever Rebuild made last.
 */
#include "media/decode_support.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cstring>

DECODE_STEP CDecoderInput::Decode(AVCodecContext* pContext, AVFrame* pFrame, const uint8_t* pData, int nLength)
{
    // The upper bound keeps nLength plus the padding from overflowing int when nNeeded is
    // computed.
    if (!pContext || !pFrame || !pData || nLength <= 0 || nLength > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return DECODE_ERROR;
    const int nNeeded = nLength + AV_INPUT_BUFFER_PADDING_SIZE;
    // The buffer only grows: after a 1000-byte payload, an 800-byte one reuses it. Capacity is
    // zeroed before the allocation so a failed av_malloc leaves no stale size behind a null
    // buffer.
    if (nNeeded > m_nCapacity)
    {
        av_freep(&m_pInput);
        m_nCapacity = 0;
        m_pInput = static_cast<uint8_t*>(av_malloc(nNeeded));
        if (!m_pInput)
            return DECODE_ERROR;
        m_nCapacity = nNeeded;
    }
    if (!m_pPacket && !(m_pPacket = av_packet_alloc()))
        return DECODE_ERROR;

    std::memcpy(m_pInput, pData, nLength);
    // The reused buffer still holds bytes of an earlier, longer payload, so the padding is cleared
    // on every call.
    std::memset(m_pInput + nLength, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    m_pPacket->data = m_pInput;
    m_pPacket->size = nLength;

    int nResult = avcodec_send_packet(pContext, m_pPacket);
    if (nResult == AVERROR(EAGAIN))
    {
        // A picture from before was never taken: take it away, then send again.
        av_frame_unref(pFrame);
        // The old picture is dropped and this receive's result is ignored; only the second send's
        // result decides.
        avcodec_receive_frame(pContext, pFrame);
        nResult = avcodec_send_packet(pContext, m_pPacket);
    }
    if (nResult < 0)
        return DECODE_ERROR;

    // Only one receive per payload, so a decoder that holds pictures back returns EAGAIN here and
    // the call reports DECODE_NO_PICTURE.
    nResult = avcodec_receive_frame(pContext, pFrame);
    if (nResult == AVERROR(EAGAIN))
        return DECODE_NO_PICTURE;
    if (nResult < 0)
        return DECODE_ERROR;
    // A cut or damaged slice is concealed rather than refused: such a picture
    // counts as a failure, as it did with the older decoding calls.
    if (pFrame->decode_error_flags != 0)
    {
        av_frame_unref(pFrame);
        return DECODE_ERROR;
    }
    // FFmpeg flags every picture before an IDR picture or a recovery point as
    // possibly corrupt. Many recorders start their groups with plain I
    // pictures, which the players' key-frame wait starts from: from an intra
    // picture on the pictures are whole. Only a picture with no intra picture
    // before it refers to pictures that were never decoded.
    if (pFrame->pict_type == AV_PICTURE_TYPE_I)
        m_bIntraSeen = true;
    if ((pFrame->flags & AV_FRAME_FLAG_CORRUPT) && !m_bIntraSeen)
    {
        av_frame_unref(pFrame);
        return DECODE_ERROR;
    }
    return DECODE_PICTURE;
}

void CDecoderInput::Free()
{
    // m_bIntraSeen is left alone here; the packet is freed and allocated again by the next Decode.
    av_freep(&m_pInput);
    m_nCapacity = 0;
    av_packet_free(&m_pPacket);
}

bool CPackedScaler::NeedsRebuild(const AVFrame* pFrame) const
{
    return NeedsRebuild(pFrame, pFrame->width, pFrame->height);
}

bool CPackedScaler::NeedsRebuild(const AVFrame* pFrame, int nOutWidth, int nOutHeight) const
{
    return !m_pScaler || pFrame->width != m_nWidth || pFrame->height != m_nHeight || pFrame->format != m_nFormat ||
           nOutWidth != m_nOutWidth || nOutHeight != m_nOutHeight;
}

bool CPackedScaler::Rebuild(const AVFrame* pFrame)
{
    return Rebuild(pFrame->width, pFrame->height, pFrame->format, pFrame->width, pFrame->height);
}

bool CPackedScaler::Rebuild(const AVFrame* pFrame, int nOutWidth, int nOutHeight)
{
    return Rebuild(pFrame->width, pFrame->height, pFrame->format, nOutWidth, nOutHeight);
}

bool CPackedScaler::Rebuild(int nWidth, int nHeight, int nFormat, int nOutWidth, int nOutHeight)
{
    // Freeing first means a failed sws_getContext leaves a null scaler and reset keys, so
    // NeedsRebuild stays true.
    Free();
    // SCALE_SMOOTH adds full chroma interpolation to bilinear; SCALE_FAST uses swscale's fast
    // bilinear.
    const AVPixelFormat nOutput = m_nOutput == PACKED_YUYV422 ? AV_PIX_FMT_YUYV422 : AV_PIX_FMT_BGRA;
    m_pScaler = sws_getContext(nWidth, nHeight, static_cast<AVPixelFormat>(nFormat), nOutWidth, nOutHeight, nOutput,
                               m_nFilter == SCALE_SMOOTH ? SWS_BILINEAR | SWS_FULL_CHR_H_INT : SWS_FAST_BILINEAR,
                               nullptr, nullptr, nullptr);
    if (!m_pScaler)
        return false;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nFormat = nFormat;
    m_nOutWidth = nOutWidth;
    m_nOutHeight = nOutHeight;
    return true;
}

bool CPackedScaler::ConvertPlanes(const uint8_t* const pPlanes[4], const int nPlaneStrides[4], int nWidth, int nHeight,
                                  int nFormat, uint8_t* pFirstRow, int nStride)
{
    return ConvertPlanesScaled(pPlanes, nPlaneStrides, nWidth, nHeight, nFormat, pFirstRow, nStride, nWidth, nHeight);
}

bool CPackedScaler::ConvertPlanesScaled(const uint8_t* const pPlanes[4], const int nPlaneStrides[4], int nWidth,
                                        int nHeight, int nFormat, uint8_t* pFirstRow, int nStride, int nOutWidth,
                                        int nOutHeight)
{
    // Rebuild runs only on a mismatch. A failed rebuild returns false before any pixels are
    // written.
    if ((!m_pScaler || nWidth != m_nWidth || nHeight != m_nHeight || nFormat != m_nFormat || nOutWidth != m_nOutWidth ||
         nOutHeight != m_nOutHeight) &&
        !Rebuild(nWidth, nHeight, nFormat, nOutWidth, nOutHeight))
        return false;
    uint8_t* const dst[4] = {pFirstRow, nullptr, nullptr, nullptr};
    const int dstStride[4] = {nStride, 0, 0, 0};
    // sws_scale returns the height of the output it wrote, so any positive count is taken as
    // success.
    return sws_scale(m_pScaler, pPlanes, nPlaneStrides, 0, nHeight, dst, dstStride) > 0;
}

bool CPackedScaler::Convert(const AVFrame* pFrame, uint8_t* pFirstRow, int nStride)
{
    // Uses the scaler as built; the caller must first check NeedsRebuild and Rebuild for this
    // frame's size and format.
    if (!m_pScaler)
        return false;
    uint8_t* const dst[4] = {pFirstRow, nullptr, nullptr, nullptr};
    const int dstStride[4] = {nStride, 0, 0, 0};
    return sws_scale(m_pScaler, pFrame->data, pFrame->linesize, 0, pFrame->height, dst, dstStride) > 0;
}

void CPackedScaler::Free()
{
    sws_freeContext(m_pScaler);
    m_pScaler = nullptr;
    m_nWidth = m_nHeight = 0;
    // -1 is AV_PIX_FMT_NONE, so no real picture's format matches the reset key.
    m_nFormat = -1;
    m_nOutWidth = m_nOutHeight = 0;
}
