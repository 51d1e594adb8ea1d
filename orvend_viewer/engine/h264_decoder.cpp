#include "orvend_viewer/engine/h264_decoder.h"

#include "afx/afx_output.h"
#include "media/codec_lock.h"
#include "media/decoder_context.h"
#include "shared/core/backup_format.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
}

#include <cstdio>

namespace
{

void ReportNoConversion()
{
    std::fputs("Cannot initialize the conversion context!\n", stderr);
    AfxOutputDebugString(L"Cannot initialize the conversion context!\n");
}

} // namespace

bool CH264Decoder::Init(int nWidth, int nHeight)
{
    Release();

    CSingleLock lock(g_CodecLock);
    m_pFrame = av_frame_alloc();
    if (!m_pFrame)
        return false;
    if (!OpenContext(nWidth, nHeight))
    {
        av_frame_free(&m_pFrame);
        return false;
    }

    // The own picture buffer is made at the first picture that goes there:
    // in play the pictures go straight into the rings' slots, and 20
    // buffers of 1080p would take 169 MB of a 32-bit address space for nothing.
    m_nFrameCount = 0;
    return true;
}

bool CH264Decoder::OpenContext(int nWidth, int nHeight)
{
    DECODER_OPTIONS options;
    options.nCodecId = AV_CODEC_ID_H264;
    options.nWidth = nWidth;
    options.nHeight = nHeight;
    options.nWorkaroundBugs = FF_BUG_AUTODETECT;
    options.nErrorConcealment = FF_EC_GUESS_MVS | FF_EC_DEBLOCK;
    options.nPixelFormat = AV_PIX_FMT_YUV420P;
    // One payload in, its picture out: the recorders write no B-frames, and
    // a payload that finishes no picture counts as a failure. Without
    // OUTPUT_CORRUPT the pictures before the stream's first IDR picture or
    // recovery point are withheld; the input judges them (CDecoderInput).
    options.nFlags = AV_CODEC_FLAG_LOW_DELAY | AV_CODEC_FLAG_OUTPUT_CORRUPT;
    options.nThreadCount = 1;
    m_pContext = OpenDecoderContext(options);
    if (!m_pContext)
        return false;
    m_input.Restart();
    return true;
}

bool CH264Decoder::Decode(const uint8_t* pBuffer, int nLength, const BGRA_TARGET* pTarget)
{
    return pBuffer && DecodeData(pBuffer + FILE_HEADER_SIZE, nLength, false, pTarget);
}

bool CH264Decoder::DecodeRaw(const uint8_t* pData, int nLength, const BGRA_TARGET* pTarget)
{
    return DecodeData(pData, nLength, false, pTarget);
}

bool CH264Decoder::DecodeReopen(const uint8_t* pBuffer, int nLength, const BGRA_TARGET* pTarget)
{
    return pBuffer && DecodeData(pBuffer + FILE_HEADER_SIZE, nLength, true, pTarget);
}

bool CH264Decoder::DecodeData(const uint8_t* pData, int nLength, bool bReopenOnFailure, const BGRA_TARGET* pTarget)
{
    m_pPicture = nullptr;
    // A decoder whose reopening failed stays closed until the next Init.
    if (!m_pContext || !m_pFrame)
        return false;
    if (m_input.Decode(m_pContext, m_pFrame, pData, nLength) != DECODE_PICTURE)
    {
        AfxOutputDebugString(L"Decoding Fail\n");
        if (bReopenOnFailure)
            Reopen();
        return false;
    }
    const bool bConverted = ConvertPicture(pTarget);
    av_frame_unref(m_pFrame);
    return bConverted;
}

bool CH264Decoder::ConvertPicture(const BGRA_TARGET* pTarget)
{
    if (m_scaler.NeedsRebuild(m_pFrame))
    {
        av_freep(&m_pOutput);
        m_nWidth = m_nHeight = 0;
        const int nWidth = m_pFrame->width;
        const int nHeight = m_pFrame->height;
        if (nWidth <= 0 || nHeight <= 0 || nWidth > MAX_PICTURE_WIDTH || nHeight > MAX_PICTURE_HEIGHT)
            return false;
        // The stream's content must never end the program: a picture the
        // scaler cannot take is dropped.
        if (!m_scaler.Rebuild(m_pFrame))
        {
            ReportNoConversion();
            return false;
        }
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }

    if (pTarget && IsShrunkForShow(*pTarget) && ConvertShown(*pTarget))
        return true;

    const size_t nBytes = static_cast<size_t>(m_nWidth) * m_nHeight * 4;
    uint8_t* pDestination = nullptr;
    if (pTarget && pTarget->pPixels && nBytes <= pTarget->nCapacity &&
        !(m_nWidth == pTarget->nOwnWidth && m_nHeight == pTarget->nOwnHeight))
    {
        pDestination = pTarget->pPixels;
    }
    else
    {
        // The own buffer is made only for a picture that goes there.
        if (!m_pOutput && !(m_pOutput = static_cast<uint8_t*>(av_malloc(nBytes))))
        {
            ReportNoConversion();
            return false;
        }
        pDestination = m_pOutput;
    }
    const bool bEvenRows = pDestination != m_pOutput && pTarget->nAveragedFromHeight > 0 &&
                           m_nHeight >= pTarget->nAveragedFromHeight && ConvertEvenRows(pDestination);
    if (!bEvenRows && !m_scaler.Convert(m_pFrame, pDestination, m_nWidth * 4))
    {
        AfxOutputDebugString(L"sws_scale Fail");
        return false;
    }
    m_pPicture = pDestination;
    m_nPictureWidth = m_nWidth;
    m_nPictureHeight = m_nHeight;
    m_bShownSize = false;
    return true;
}

bool CH264Decoder::IsShrunkForShow(const BGRA_TARGET& target) const
{
    if (target.nShownWidth <= 0 || target.nShownHeight <= 0 || target.nShownWidth > m_nWidth ||
        target.nShownHeight > m_nHeight || (target.nShownWidth == m_nWidth && target.nShownHeight == m_nHeight) ||
        (m_nWidth == target.nOwnWidth && m_nHeight == target.nOwnHeight))
        return false;
    // An averaged picture is made from its even rows: never enlarged.
    const bool bAveraged = target.nAveragedFromHeight > 0 && m_nHeight >= target.nAveragedFromHeight;
    return !bAveraged || target.nShownHeight <= m_nHeight / 2;
}

bool CH264Decoder::ConvertShown(const BGRA_TARGET& target)
{
    const int nWidth = target.nShownWidth;
    const int nHeight = target.nShownHeight;
    const size_t nBytes = static_cast<size_t>(nWidth) * nHeight * 4;
    uint8_t* pDestination = target.pPixels && nBytes <= target.nCapacity ? target.pPixels : nullptr;
    if (!pDestination)
    {
        // The own buffer holds a whole picture, so a shrunk one fits.
        if (!m_pOutput &&
            !(m_pOutput = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(m_nWidth) * m_nHeight * 4))))
            return false;
        pDestination = m_pOutput;
    }
    bool bConverted = false;
    if (target.nAveragedFromHeight > 0 && m_nHeight >= target.nAveragedFromHeight)
    {
        if (m_pFrame->format != AV_PIX_FMT_YUV420P || m_nHeight % 2 != 0 || m_pFrame->linesize[0] <= 0 ||
            m_pFrame->linesize[1] <= 0 || m_pFrame->linesize[2] <= 0)
            return false;
        // The even rows with their own chroma rows: a 4:2:2 picture of half
        // the height (see ConvertEvenRows).
        const uint8_t* const evenRows[4] = {m_pFrame->data[0], m_pFrame->data[1], m_pFrame->data[2], nullptr};
        const int evenStrides[4] = {m_pFrame->linesize[0] * 2, m_pFrame->linesize[1], m_pFrame->linesize[2], 0};
        bConverted = m_shownScaler.ConvertPlanesScaled(evenRows, evenStrides, m_nWidth, m_nHeight / 2,
                                                       AV_PIX_FMT_YUV422P, pDestination, nWidth * 4, nWidth, nHeight);
    }
    else
    {
        bConverted = (!m_shownScaler.NeedsRebuild(m_pFrame, nWidth, nHeight) ||
                      m_shownScaler.Rebuild(m_pFrame, nWidth, nHeight)) &&
                     m_shownScaler.Convert(m_pFrame, pDestination, nWidth * 4);
    }
    if (!bConverted)
        return false;
    m_pPicture = pDestination;
    m_nPictureWidth = nWidth;
    m_nPictureHeight = nHeight;
    m_bShownSize = true;
    return true;
}

bool CH264Decoder::ConvertEvenRows(uint8_t* pDestination)
{
    // Row 2k of a 4:2:0 picture takes chroma row k, so the even rows alone
    // form a 4:2:2 picture of half the height with the same chroma planes, and
    // the converter computes each of its pixels as it does in the whole
    // picture. That holds for FFmpeg's converters for processors with MMX
    // and later, which take each row's own chroma row, on their path for
    // rows of whole 16-pixel groups and an even number of rows; its plain C
    // converter lets two rows of a 4:2:2 picture share one chroma row. Any
    // other picture is converted whole.
    const int nWidth = m_nWidth;
    const int nHeight = m_nHeight;
    static const bool bMmx = (av_get_cpu_flags() & AV_CPU_FLAG_MMX) != 0;
    if (!bMmx || m_pFrame->format != AV_PIX_FMT_YUV420P || nWidth % 16 != 0 || nHeight % 4 != 0 || nHeight < 4 ||
        m_pFrame->linesize[0] <= 0 || m_pFrame->linesize[1] <= 0 || m_pFrame->linesize[2] <= 0)
        return false;
    const int nRow = nWidth * 4;
    const uint8_t* const evenRows[4] = {m_pFrame->data[0], m_pFrame->data[1], m_pFrame->data[2], nullptr};
    const int evenStrides[4] = {m_pFrame->linesize[0] * 2, m_pFrame->linesize[1], m_pFrame->linesize[2], 0};
    if (!m_evenRowScaler.ConvertPlanes(evenRows, evenStrides, nWidth, nHeight / 2, AV_PIX_FMT_YUV422P, pDestination,
                                       nRow * 2))
        return false;
    // The last row is odd and stays as converted: the last two rows as a
    // 4:2:0 picture of two rows.
    const int nFirst = nHeight - 2;
    const uint8_t* const lastRows[4] = {m_pFrame->data[0] + static_cast<size_t>(nFirst) * m_pFrame->linesize[0],
                                        m_pFrame->data[1] + static_cast<size_t>(nFirst / 2) * m_pFrame->linesize[1],
                                        m_pFrame->data[2] + static_cast<size_t>(nFirst / 2) * m_pFrame->linesize[2],
                                        nullptr};
    const int lastStrides[4] = {m_pFrame->linesize[0], m_pFrame->linesize[1], m_pFrame->linesize[2], 0};
    return m_lastRowsScaler.ConvertPlanes(lastRows, lastStrides, nWidth, 2, AV_PIX_FMT_YUV420P,
                                          pDestination + static_cast<size_t>(nFirst) * nRow, nRow);
}

void CH264Decoder::Reopen()
{
    CSingleLock lock(g_CodecLock);
    CloseDecoderContext(m_pContext);
    if (!OpenContext(m_nWidth, m_nHeight))
        av_frame_free(&m_pFrame);
}

void CH264Decoder::Release()
{
    CSingleLock lock(g_CodecLock);
    m_pPicture = nullptr;
    av_freep(&m_pOutput);
    av_frame_free(&m_pFrame);
    m_scaler.Free();
    m_evenRowScaler.Free();
    m_lastRowsScaler.Free();
    m_shownScaler.Free();
    m_input.Free();
    CloseDecoderContext(m_pContext);
    m_nWidth = m_nHeight = 0;
    m_nPictureWidth = m_nPictureHeight = 0;
    m_bShownSize = false;
}
