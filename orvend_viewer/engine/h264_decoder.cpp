#include "orvend_viewer/engine/h264_decoder.h"

#include "afx/afx_output.h"
#include "orvend_viewer/engine/codec_lock.h"
#include "shared/backup_format.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <cstdio>

bool CH264Decoder::Init(int nWidth, int nHeight)
{
    Release();

    CSingleLock lock(g_CodecLock);
    m_pFrame = av_frame_alloc();
    if (!m_pFrame)
        return false;
    m_pCodec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!m_pCodec || !OpenContext(nWidth, nHeight)) {
        av_frame_free(&m_pFrame);
        return false;
    }

    m_pOutput = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(nWidth) * nHeight * 4));
    m_nFrameCount = 0;
    return true;
}

bool CH264Decoder::OpenContext(int nWidth, int nHeight)
{
    m_pContext = avcodec_alloc_context3(m_pCodec);
    if (!m_pContext)
        return false;
    m_pContext->width = nWidth;
    m_pContext->height = nHeight;
    m_pContext->workaround_bugs = FF_BUG_AUTODETECT;
    m_pContext->error_concealment = FF_EC_GUESS_MVS | FF_EC_DEBLOCK;
    m_pContext->pix_fmt = AV_PIX_FMT_YUV420P;
    // One payload in, its picture out: the recorders write no B-frames, and
    // a payload that finishes no picture counts as a failure.
    m_pContext->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // Without it the pictures before the stream's first IDR picture or
    // recovery point are withheld; the input judges them (CDecoderInput).
    m_pContext->flags |= AV_CODEC_FLAG_OUTPUT_CORRUPT;
    m_pContext->thread_count = 1;
    if (avcodec_open2(m_pContext, m_pCodec, nullptr) < 0) {
        avcodec_free_context(&m_pContext);
        return false;
    }
    m_input.Restart();
    return true;
}

bool CH264Decoder::Decode(const uint8_t* pBuffer, int nLength)
{
    return pBuffer && DecodeData(pBuffer + FILE_HEADER_SIZE, nLength, false);
}

bool CH264Decoder::DecodeRaw(const uint8_t* pData, int nLength)
{
    return DecodeData(pData, nLength, false);
}

bool CH264Decoder::DecodeReopen(const uint8_t* pBuffer, int nLength)
{
    return pBuffer && DecodeData(pBuffer + FILE_HEADER_SIZE, nLength, true);
}

bool CH264Decoder::DecodeData(const uint8_t* pData, int nLength, bool bReopenOnFailure)
{
    // A decoder whose reopening failed stays closed until the next Init.
    if (!m_pContext || !m_pFrame)
        return false;
    if (m_input.Decode(m_pContext, m_pFrame, pData, nLength) != DECODE_PICTURE) {
        AfxOutputDebugString(L"Decoding Fail\n");
        if (bReopenOnFailure)
            Reopen();
        return false;
    }
    const bool bConverted = ConvertPicture();
    av_frame_unref(m_pFrame);
    return bConverted;
}

bool CH264Decoder::ConvertPicture()
{
    if (m_scaler.NeedsRebuild(m_pFrame)) {
        av_freep(&m_pOutput);
        m_nWidth = m_nHeight = 0;
        const int nWidth = m_pFrame->width;
        const int nHeight = m_pFrame->height;
        if (nWidth <= 0 || nHeight <= 0 || nWidth > MAX_PICTURE_WIDTH || nHeight > MAX_PICTURE_HEIGHT)
            return false;
        m_pOutput = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(nWidth) * nHeight * 4));
        // The stream's content must never end the program: a picture the
        // scaler cannot take is dropped.
        if (!m_pOutput || !m_scaler.Rebuild(m_pFrame)) {
            std::fputs("Cannot initialize the conversion context!\n", stderr);
            AfxOutputDebugString(L"Cannot initialize the conversion context!\n");
            av_freep(&m_pOutput);
            return false;
        }
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    if (!m_scaler.Convert(m_pFrame, m_pOutput, m_nWidth * 4)) {
        AfxOutputDebugString(L"sws_scale Fail");
        return false;
    }
    return true;
}

void CH264Decoder::Reopen()
{
    CSingleLock lock(g_CodecLock);
    avcodec_free_context(&m_pContext);
    if (!OpenContext(m_nWidth, m_nHeight))
        av_frame_free(&m_pFrame);
}

void CH264Decoder::Release()
{
    CSingleLock lock(g_CodecLock);
    av_freep(&m_pOutput);
    av_frame_free(&m_pFrame);
    m_scaler.Free();
    m_input.Free();
    avcodec_free_context(&m_pContext);
    m_nWidth = m_nHeight = 0;
}
