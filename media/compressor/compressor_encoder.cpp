#include "media/compressor/compressor_encoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{

// MPEG-4's quantiser range: 2 is the finest the encoder allows, 31 the coarsest.
constexpr int kFinestQuantiser = 2;
constexpr int kCoarsestQuantiser = 31;

int QuantiserForQuality(int nQuality)
{
    const int nClamped = std::clamp(nQuality, 0, 10000);
    return kCoarsestQuantiser - (kCoarsestQuantiser - kFinestQuantiser) * nClamped / 10000;
}

} // namespace

bool CCompressorEncoder::Begin(COMPRESSOR_KIND nKind, const INPUT_LAYOUT& layout, const COMPRESS_SETTINGS& settings)
{
    End();
    m_nKind = nKind;
    m_layout = layout;
    m_settings = settings;
    if (m_settings.nRate == 0 || m_settings.nScale == 0)
    {
        m_settings.nRate = 25;
        m_settings.nScale = 1;
    }
    const bool bOpened = nKind == COMPRESSOR_VIDEO1 ? OpenVideo1() : OpenMpeg4();
    if (!bOpened)
    {
        End();
        return false;
    }
    m_pFrame = av_frame_alloc();
    m_pPacket = av_packet_alloc();
    if (!m_pFrame || !m_pPacket)
    {
        End();
        return false;
    }
    m_pFrame->format = nKind == COMPRESSOR_VIDEO1 ? AV_PIX_FMT_RGB555LE : m_pContext->pix_fmt;
    m_pFrame->width = layout.nWidth;
    m_pFrame->height = layout.nHeight;
    // MS Video 1's input is converted row by row here (see RowToRgb555).
    if (nKind == COMPRESSOR_MPEG4)
        m_pScaler =
            sws_getContext(layout.nWidth, layout.nHeight, static_cast<AVPixelFormat>(layout.nPixelFormat),
                           layout.nWidth, layout.nHeight, m_pContext->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (av_frame_get_buffer(m_pFrame, 0) < 0 || (nKind == COMPRESSOR_MPEG4 && !m_pScaler))
    {
        End();
        return false;
    }
    m_nNextPts = 0;
    m_nSinceKey = 0;
    return true;
}

bool CCompressorEncoder::OpenVideo1()
{
    if (!m_strips.Open(m_layout.nWidth, m_layout.nHeight, CVideo1Strips::ThreadsForThisMachine()))
        return false;
    const uint64_t nBytesPerFrame =
        static_cast<uint64_t>(m_settings.nBytesPerSecond) * m_settings.nScale / m_settings.nRate;
    m_budget.Start(static_cast<uint32_t>(std::min<uint64_t>(nBytesPerFrame, UINT32_MAX)), m_settings.nQuality);
    m_vDetail.resize(static_cast<size_t>(m_layout.nWidth / 4) * (m_layout.nHeight / 4));
    return true;
}

bool CCompressorEncoder::OpenMpeg4()
{
    const AVCodec* pCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!pCodec || !(m_pContext = avcodec_alloc_context3(pCodec)))
        return false;
    m_pContext->width = m_layout.nWidth;
    m_pContext->height = m_layout.nHeight;
    m_pContext->pix_fmt = AV_PIX_FMT_YUV420P;
    m_pContext->time_base = AVRational {static_cast<int>(m_settings.nScale), static_cast<int>(m_settings.nRate)};
    m_pContext->framerate = AVRational {static_cast<int>(m_settings.nRate), static_cast<int>(m_settings.nScale)};
    m_pContext->codec_tag = OutputFourcc(COMPRESSOR_MPEG4);
    // One picture in, one picture out: no pictures coded ahead of others.
    m_pContext->max_b_frames = 0;
    m_pContext->thread_count = 1;
    // The encoder's own key pictures come no more often than asked; Encode
    // forces the ones the caller and the key rate ask for.
    m_pContext->gop_size = m_settings.nKeyRate > 0 ? m_settings.nKeyRate : 300;
    m_pContext->qmin = kFinestQuantiser;
    m_pContext->qmax = kCoarsestQuantiser;
    if (m_settings.nBytesPerSecond != 0)
    {
        m_pContext->bit_rate = static_cast<int64_t>(m_settings.nBytesPerSecond) * 8;
        // One second of slack: pictures of more detail may take more as long
        // as the second they are in stays near the rate.
        m_pContext->rc_buffer_size = static_cast<int>(std::min<int64_t>(m_pContext->bit_rate, INT_MAX));
        m_pContext->rc_max_rate = m_pContext->bit_rate * 3 / 2;
    }
    else
    {
        m_pContext->flags |= AV_CODEC_FLAG_QSCALE;
        m_pContext->global_quality = FF_QP2LAMBDA * QuantiserForQuality(m_settings.nQuality);
    }
    return avcodec_open2(m_pContext, pCodec, nullptr) >= 0;
}

namespace
{

// An 8-bit channel to the nearest of the 32 levels a 5-bit channel has.
constexpr uint16_t To5Bits(unsigned n)
{
    return static_cast<uint16_t>((n * 31 + 127) / 255);
}

// To5Bits of every 8-bit value, looked up: the three divisions a pixel would
// take cost about as much as the rest of a picture's conversion.
struct FIVE_BIT_TABLE
{
    uint16_t levels[256];
    constexpr FIVE_BIT_TABLE() : levels()
    {
        for (unsigned n = 0; n < 256; ++n)
            levels[n] = To5Bits(n);
    }
};
constexpr FIVE_BIT_TABLE kFiveBits;

// One row of the input to RGB 5:5:5. The scaler would dither this step, and
// dithering puts noise into flat areas, which MS Video 1 then spends two
// colours a block on.
void RowToRgb555(const uint8_t* pInput, int nFormat, int nWidth, uint16_t* pOutput)
{
    switch (nFormat)
    {
    case AV_PIX_FMT_BGR0:
    case AV_PIX_FMT_BGR24:
    {
        const int nStep = nFormat == AV_PIX_FMT_BGR0 ? 4 : 3;
        for (int x = 0; x < nWidth; ++x, pInput += nStep)
            pOutput[x] = static_cast<uint16_t>(kFiveBits.levels[pInput[2]] << 10 | kFiveBits.levels[pInput[1]] << 5 |
                                               kFiveBits.levels[pInput[0]]);
        break;
    }
    case AV_PIX_FMT_RGB565LE:
        for (int x = 0; x < nWidth; ++x)
        {
            const uint16_t n = static_cast<uint16_t>(pInput[2 * x] | pInput[2 * x + 1] << 8);
            // Green keeps its top 5 of 6 bits, rounded.
            const uint16_t nGreen = static_cast<uint16_t>(std::min(((n >> 5) & 0x3F) + 1, 0x3F) >> 1);
            pOutput[x] = static_cast<uint16_t>((n >> 11) << 10 | nGreen << 5 | (n & 0x1F));
        }
        break;
    default:
        for (int x = 0; x < nWidth; ++x)
            pOutput[x] = static_cast<uint16_t>((pInput[2 * x] | pInput[2 * x + 1] << 8) & 0x7FFF);
        break;
    }
}

} // namespace

bool CCompressorEncoder::Convert(const void* pBits)
{
    if (av_frame_make_writable(m_pFrame) < 0)
        return false;
    const uint8_t* pFirst = static_cast<const uint8_t*>(pBits);
    int nStride = m_layout.nStride;
    if (m_layout.bBottomUp)
    {
        // The frame is filled from the top row of the picture.
        pFirst += static_cast<ptrdiff_t>(m_layout.nHeight - 1) * m_layout.nStride;
        nStride = -nStride;
    }
    if (m_nKind == COMPRESSOR_VIDEO1)
    {
        for (int y = 0; y < m_layout.nHeight; ++y)
            RowToRgb555(
                pFirst + static_cast<ptrdiff_t>(y) * nStride, m_layout.nPixelFormat, m_layout.nWidth,
                reinterpret_cast<uint16_t*>(m_pFrame->data[0] + static_cast<ptrdiff_t>(y) * m_pFrame->linesize[0]));
        return true;
    }
    const uint8_t* const planes[4] = {pFirst, nullptr, nullptr, nullptr};
    const int strides[4] = {nStride, 0, 0, 0};
    return sws_scale(m_pScaler, planes, strides, 0, m_layout.nHeight, m_pFrame->data, m_pFrame->linesize) ==
           m_layout.nHeight;
}

void CCompressorEncoder::SimplifyBlocks(int nQuality)
{
    uint16_t* pPixels = reinterpret_cast<uint16_t*>(m_pFrame->data[0]);
    const ptrdiff_t nPixelStride = m_pFrame->linesize[0] / 2;
    const int nBlocksWide = m_layout.nWidth / 4;
    const int nBlocksHigh = m_layout.nHeight / 4;
    uint32_t nThreshold;
    if (m_budget.HasBudget())
    {
        for (int by = 0; by < nBlocksHigh; ++by)
            for (int bx = 0; bx < nBlocksWide; ++bx)
                m_vDetail[by * nBlocksWide + bx] = BlockDetail(pPixels + by * 4 * nPixelStride + bx * 4, nPixelStride);
        std::vector<uint32_t> vOrder(m_vDetail);
        nThreshold = m_budget.ChooseThreshold(vOrder);
    }
    else
    {
        nThreshold = CBlockBudget::QualityThreshold(nQuality);
    }
    m_nFlattened = 0;
    if (nThreshold == 0)
        return;
    for (int by = 0; by < nBlocksHigh; ++by)
    {
        for (int bx = 0; bx < nBlocksWide; ++bx)
        {
            uint16_t* pBlock = pPixels + by * 4 * nPixelStride + bx * 4;
            const uint32_t nDetail =
                m_budget.HasBudget() ? m_vDetail[by * nBlocksWide + bx] : BlockDetail(pBlock, nPixelStride);
            if (nDetail <= nThreshold)
            {
                FlattenBlock(pBlock, nPixelStride);
                ++m_nFlattened;
            }
        }
    }
}

int CCompressorEncoder::Encode(const void* pBits, bool bKey, int nQuality, uint32_t nFrameBytes, uint8_t* pOutput,
                               size_t nCapacity, bool* pbKey)
{
    if (!Started() || !pBits || !pOutput)
        return -1;
    if (!Convert(pBits))
        return -1;
    if (nQuality < 0)
        nQuality = m_settings.nQuality;
    bKey = bKey || m_nNextPts == 0 || (m_settings.nKeyRate > 0 && m_nSinceKey >= m_settings.nKeyRate);

    m_pFrame->pts = m_nNextPts++;
    if (m_nKind == COMPRESSOR_VIDEO1)
    {
        // Without a data rate, a caller's own budget for each picture is held
        // the same way; one as large as the largest picture is none (AVIFile
        // passes 16 MiB for every picture after the first).
        const uint32_t nBudget = nFrameBytes < nCapacity ? nFrameBytes : 0;
        if (m_settings.nBytesPerSecond == 0 && nBudget != m_budget.BytesPerFrame())
            m_budget.Start(nBudget, nQuality);
        SimplifyBlocks(nQuality);
        const int nBytes = m_strips.Encode(m_pFrame, bKey, pOutput, nCapacity, pbKey);
        if (nBytes < 0)
            return -1;
        m_nSinceKey = *pbKey ? 1 : m_nSinceKey + 1;
        m_budget.Account(m_nFlattened, m_vDetail.size(), static_cast<size_t>(nBytes));
        return nBytes;
    }

    m_pFrame->pict_type = bKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    m_pFrame->quality = m_settings.nBytesPerSecond != 0 ? 0 : FF_QP2LAMBDA * QuantiserForQuality(nQuality);
    if (avcodec_send_frame(m_pContext, m_pFrame) < 0)
        return -1;
    av_packet_unref(m_pPacket);
    if (avcodec_receive_packet(m_pContext, m_pPacket) < 0)
        return -1;
    const size_t nSize = static_cast<size_t>(m_pPacket->size);
    if (nSize > nCapacity)
        return -1;
    std::memcpy(pOutput, m_pPacket->data, nSize);
    *pbKey = (m_pPacket->flags & AV_PKT_FLAG_KEY) != 0;
    m_nSinceKey = *pbKey ? 1 : m_nSinceKey + 1;
    return static_cast<int>(nSize);
}

void CCompressorEncoder::End()
{
    sws_freeContext(m_pScaler);
    m_pScaler = nullptr;
    av_packet_free(&m_pPacket);
    av_frame_free(&m_pFrame);
    avcodec_free_context(&m_pContext);
    m_strips.Close();
}
