#include "media/compressor/compressor_strips.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>

namespace
{

// The end code after a picture's last block.
constexpr size_t kEndCodeBytes = 2;

} // namespace

int CVideo1Strips::ThreadsForThisMachine()
{
    const unsigned nCores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(nCores), 1, kMaxThreads);
}

bool CVideo1Strips::Open(int nWidth, int nHeight, int nRate, int nScale, int nThreads)
{
    Close();
    const AVCodec* pCodec = avcodec_find_encoder(AV_CODEC_ID_MSVIDEO1);
    if (!pCodec)
        return false;
    nThreads = std::clamp(nThreads, 1, kMaxThreads);
    const int nBlockRows = nHeight / 4;
    const int nStrips = std::clamp(std::min(nThreads * kStripsPerThread, nBlockRows / kMinBlockRows), 1,
                                   kMaxThreads * kStripsPerThread);
    m_vStrips.resize(static_cast<size_t>(nStrips));
    int nRow = 0;
    for (int s = 0; s < nStrips; ++s)
    {
        Strip& strip = m_vStrips[s];
        strip.nRows = (nBlockRows * (s + 1) / nStrips - nBlockRows * s / nStrips) * 4;
        strip.nFirstRow = nRow;
        nRow += strip.nRows;
        strip.pContext = avcodec_alloc_context3(pCodec);
        strip.pFrame = av_frame_alloc();
        strip.pPacket = av_packet_alloc();
        if (!strip.pContext || !strip.pFrame || !strip.pPacket)
            return false;
        strip.pContext->width = nWidth;
        strip.pContext->height = strip.nRows;
        strip.pContext->pix_fmt = AV_PIX_FMT_RGB555LE;
        strip.pContext->time_base = AVRational {nScale, nRate};
        // The encoder makes a key picture when its count of pictures since
        // the last one reaches keyint_min, read at every picture: EncodeStrip
        // sets it to 0 for a key picture and to the largest count otherwise.
        strip.pContext->keyint_min = 0;
        if (avcodec_open2(strip.pContext, pCodec, nullptr) < 0)
            return false;
    }

    m_bStop = false;
    m_nRound = 0;
    const int nWorkers = std::min(nThreads, nStrips) - 1;
    try
    {
        for (int t = 0; t < nWorkers; ++t)
            m_vThreads.emplace_back(&CVideo1Strips::ThreadMain, this);
    }
    catch (const std::system_error&)
    {
        // No more threads to be had: the ones there are code every strip.
    }
    return true;
}

void CVideo1Strips::EncodeStrip(Strip& strip, const AVFrame* pPicture, bool bKey)
{
    // The strip's rows of the picture, sharing the picture's buffer: a frame
    // with a buffer reference is taken as it is, where one without would be
    // copied by the encoder, at an allocation and a copy every picture.
    AVFrame* pFrame = strip.pFrame;
    pFrame->buf[0] = av_buffer_ref(pPicture->buf[0]);
    pFrame->data[0] = pPicture->data[0] + static_cast<ptrdiff_t>(strip.nFirstRow) * pPicture->linesize[0];
    pFrame->linesize[0] = pPicture->linesize[0];
    pFrame->format = pPicture->format;
    pFrame->width = pPicture->width;
    pFrame->height = strip.nRows;
    pFrame->pts = pPicture->pts;
    strip.pContext->keyint_min = bKey ? 0 : INT_MAX;
    av_packet_unref(strip.pPacket);
    strip.bOk = pFrame->buf[0] && avcodec_send_frame(strip.pContext, pFrame) >= 0 &&
                avcodec_receive_packet(strip.pContext, strip.pPacket) >= 0 &&
                static_cast<size_t>(strip.pPacket->size) >= kEndCodeBytes;
    // The picture's buffer is writable again for the next picture.
    av_frame_unref(pFrame);
}

void CVideo1Strips::TakeStrips()
{
    for (size_t s; (s = m_nNextStrip.fetch_add(1)) < m_vStrips.size();)
        EncodeStrip(m_vStrips[s], m_pPicture, m_bKey);
}

void CVideo1Strips::ThreadMain()
{
    uint64_t nSeen = 0;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cvStart.wait(lock, [&] { return m_bStop || m_nRound != nSeen; });
            if (m_bStop)
                return;
            nSeen = m_nRound;
        }
        TakeStrips();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_nThreadsBusy == 0)
            m_cvDone.notify_one();
    }
}

int CVideo1Strips::Encode(const AVFrame* pPicture, bool bKey, uint8_t* pOutput, size_t nCapacity, bool* pbKey)
{
    if (m_vStrips.empty() || !pPicture->buf[0])
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pPicture = pPicture;
        m_bKey = bKey;
        m_nNextStrip = 0;
        m_nThreadsBusy = m_vThreads.size();
        ++m_nRound;
    }
    m_cvStart.notify_all();
    TakeStrips();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cvDone.wait(lock, [&] { return m_nThreadsBusy == 0; });
    }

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
    // Stop, wake every thread, join them, then free what they coded with.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_cvStart.notify_all();
    for (std::thread& thread : m_vThreads)
        thread.join();
    m_vThreads.clear();
    for (Strip& strip : m_vStrips)
    {
        av_packet_free(&strip.pPacket);
        av_frame_free(&strip.pFrame);
        avcodec_free_context(&strip.pContext);
    }
    m_vStrips.clear();
}
