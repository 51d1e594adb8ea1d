#include "media/compressor/compressor_strips.h"

extern "C"
{
#include <libavutil/frame.h>
}

#include <algorithm>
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

bool CVideo1Strips::Open(int nWidth, int nHeight, int nThreads)
{
    Close();
    if (nWidth <= 0 || nHeight <= 0 || nWidth % 4 != 0 || nHeight % 4 != 0)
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
        if (!strip.coder.Open(nWidth, strip.nRows))
            return false;
        strip.vCode.resize(strip.coder.MaxCodeBytes());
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
    const uint16_t* pTop = reinterpret_cast<const uint16_t*>(
        pPicture->data[0] + static_cast<ptrdiff_t>(strip.nFirstRow) * pPicture->linesize[0]);
    strip.nBytes =
        strip.coder.Encode(pTop, pPicture->linesize[0] / 2, bKey, strip.vCode.data(), strip.vCode.size(), &strip.bKey);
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
    if (m_vStrips.empty() || !pPicture->data[0])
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
        if (strip.nBytes < kEndCodeBytes)
            return -1;
        // Every strip but the top one (coded last) loses its end code.
        const size_t nBytes = strip.nBytes - (s == 0 ? 0 : kEndCodeBytes);
        if (nSize + nBytes > nCapacity)
            return -1;
        std::memcpy(pOutput + nSize, strip.vCode.data(), nBytes);
        nSize += nBytes;
        bAllKey = bAllKey && strip.bKey;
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
    m_vStrips.clear();
}
