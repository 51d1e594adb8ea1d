#include "media/compressor/compressor_strips.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>
#include <thread>

namespace
{

// The end code after a picture's last block.
constexpr size_t kEndCodeBytes = 2;

} // namespace

int CVideo1Strips::StripsForThisMachine()
{
    const unsigned nCores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(nCores / 2), 1, kMaxStrips);
}

bool CVideo1Strips::Open(int nWidth, int nHeight, int nRate, int nScale, int nStrips)
{
    Close();
    const AVCodec* pCodec = avcodec_find_encoder(AV_CODEC_ID_MSVIDEO1);
    if (!pCodec)
        return false;
    const int nBlockRows = nHeight / 4;
    nStrips = std::clamp(std::min(nStrips, nBlockRows / kMinBlockRows), 1, kMaxStrips);
    m_vStrips.resize(static_cast<size_t>(nStrips));
    int nRow = 0;
    for (int s = 0; s < nStrips; ++s)
    {
        Strip& strip = m_vStrips[s];
        const int nRows = (nBlockRows * (s + 1) / nStrips - nBlockRows * s / nStrips) * 4;
        strip.nFirstRow = nRow;
        nRow += nRows;
        strip.pContext = avcodec_alloc_context3(pCodec);
        strip.pFrame = av_frame_alloc();
        strip.pPacket = av_packet_alloc();
        if (!strip.pContext || !strip.pFrame || !strip.pPacket)
            return false;
        strip.pContext->width = nWidth;
        strip.pContext->height = nRows;
        strip.pContext->pix_fmt = AV_PIX_FMT_RGB555LE;
        strip.pContext->time_base = AVRational {nScale, nRate};
        // The encoder makes a key picture when its count of pictures since
        // the last one reaches keyint_min, read at every picture: EncodeStrip
        // sets it to 0 for a key picture and to the largest count otherwise.
        strip.pContext->keyint_min = 0;
        if (avcodec_open2(strip.pContext, pCodec, nullptr) < 0)
            return false;
        strip.pFrame->format = AV_PIX_FMT_RGB555LE;
        strip.pFrame->width = nWidth;
        strip.pFrame->height = nRows;
    }
    return true;
}

void CVideo1Strips::EncodeStrip(Strip& strip, const AVFrame* pPicture, bool bKey)
{
    // The strip's rows of the picture, not copied here: the encoder copies a
    // frame that has no buffer of its own.
    strip.pFrame->data[0] = pPicture->data[0] + static_cast<ptrdiff_t>(strip.nFirstRow) * pPicture->linesize[0];
    strip.pFrame->linesize[0] = pPicture->linesize[0];
    strip.pFrame->pts = pPicture->pts;
    strip.pContext->keyint_min = bKey ? 0 : INT_MAX;
    av_packet_unref(strip.pPacket);
    strip.bOk = avcodec_send_frame(strip.pContext, strip.pFrame) >= 0 &&
                avcodec_receive_packet(strip.pContext, strip.pPacket) >= 0 &&
                static_cast<size_t>(strip.pPacket->size) >= kEndCodeBytes;
    strip.pFrame->data[0] = nullptr;
}

int CVideo1Strips::Encode(const AVFrame* pPicture, bool bKey, uint8_t* pOutput, size_t nCapacity, bool* pbKey)
{
    if (m_vStrips.empty())
        return -1;
    // The first strip on the calling thread, the others on threads of their
    // own, all joined before the codes are put together.
    std::vector<std::thread> vThreads;
    size_t nStarted = 1;
    try
    {
        for (; nStarted < m_vStrips.size(); ++nStarted)
            vThreads.emplace_back(EncodeStrip, std::ref(m_vStrips[nStarted]), pPicture, bKey);
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the rest are coded here.
    }
    EncodeStrip(m_vStrips[0], pPicture, bKey);
    for (size_t s = nStarted; s < m_vStrips.size(); ++s)
        EncodeStrip(m_vStrips[s], pPicture, bKey);
    for (std::thread& thread : vThreads)
        thread.join();

    size_t nSize = 0;
    bool bAllKey = true;
    for (size_t s = m_vStrips.size(); s-- > 0;)
    {
        const Strip& strip = m_vStrips[s];
        if (!strip.bOk)
            return -1;
        // Every strip but the top one (coded last) loses its end code.
        const size_t nBytes = static_cast<size_t>(strip.pPacket->size) - (s == 0 ? 0 : kEndCodeBytes);
        if (nSize + nBytes > nCapacity)
            return -1;
        std::memcpy(pOutput + nSize, strip.pPacket->data, nBytes);
        nSize += nBytes;
        bAllKey = bAllKey && (strip.pPacket->flags & AV_PKT_FLAG_KEY) != 0;
    }
    *pbKey = bAllKey;
    return static_cast<int>(nSize);
}

void CVideo1Strips::Close()
{
    for (Strip& strip : m_vStrips)
    {
        av_packet_free(&strip.pPacket);
        av_frame_free(&strip.pFrame);
        avcodec_free_context(&strip.pContext);
    }
    m_vStrips.clear();
}
