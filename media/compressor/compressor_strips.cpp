/*
 * Codes one MS Video 1 picture as horizontal strips of whole block rows, each strip with its own
 * coder and code buffer. Worker threads and the calling thread code the strips together. Open
 * sizes the strips and starts the workers. Encode publishes a picture, codes strips itself, waits
 * for the workers and joins the strip codes into one. Close stops the workers. The object and each
 * worker hold the Shared state through separate shared_ptrs, so a worker still running after Close
 * keeps its strips and coders alive. Open calls Close first, so it can be called again for a new
 * size.
 */
#include "media/compressor/compressor_strips.h"

extern "C"
{
#include <libavutil/frame.h>
}

#include <process.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <thread>

namespace
{

// The end code after a picture's last block.
constexpr size_t kEndCodeBytes = 2;

// Coding threads this process has left running, for the debug line.
std::atomic<uint32_t> g_nLeftThreads {0};

} // namespace

int CVideo1Strips::ThreadsForThisMachine()
{
    // hardware_concurrency reports 0 when the count is unknown, and the clamp turns that into 1.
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
    // Each strip gets kMinBlockRows block rows or more when the picture has that many, and there
    // is always at least one strip.
    const int nStrips = std::clamp(std::min(nThreads * kStripsPerThread, nBlockRows / kMinBlockRows), 1,
                                   kMaxThreads * kStripsPerThread);
    m_pShared = std::make_shared<Shared>();
    m_pShared->vStrips.resize(static_cast<size_t>(nStrips));
    int nRow = 0;
    for (int s = 0; s < nStrips; ++s)
    {
        Strip& strip = m_pShared->vStrips[s];
        // Integer division shares the block rows so that strip sizes differ by at most one: 10
        // block rows in 3 strips give 3, 3 and 4, that is 12, 12 and 16 pixel rows.
        strip.nRows = (nBlockRows * (s + 1) / nStrips - nBlockRows * s / nStrips) * 4;
        strip.nFirstRow = nRow;
        nRow += strip.nRows;
        // Each coder covers only its own strip's rows, and its worst-case code size sets the size
        // of the strip's buffer.
        if (!strip.coder.Open(nWidth, strip.nRows))
            return false;
        strip.vCode.resize(strip.coder.MaxCodeBytes());
    }

    // The calling thread codes strips too, so one thread fewer is started, and there are never
    // more threads than strips.
    const int nWorkers = std::min(nThreads, nStrips) - 1;
    for (int t = 0; t < nWorkers; ++t)
    {
        // Each worker gets its own heap-held reference to the shared state; ThreadMain takes it
        // over and frees it.
        auto* pHeld = new std::shared_ptr<Shared>(m_pShared);
        const uintptr_t nThread = ::_beginthreadex(nullptr, 0, &CVideo1Strips::ThreadMain, pHeld, 0, nullptr);
        if (!nThread)
        {
            // No more threads to be had: the ones there are code every strip.
            delete pHeld;
            break;
        }
        m_vThreads.push_back(reinterpret_cast<HANDLE>(nThread));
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

void CVideo1Strips::TakeStrips(Shared& shared)
{
    // fetch_add hands out each strip index exactly once across the caller and all workers, so a
    // thread that finishes early takes more strips; an index past the end just ends the loop.
    for (size_t s; (s = shared.nNextStrip.fetch_add(1)) < shared.vStrips.size();)
        EncodeStrip(shared.vStrips[s], shared.pPicture, shared.bKey);
}

unsigned __stdcall CVideo1Strips::ThreadMain(void* pParam)
{
    const std::unique_ptr<std::shared_ptr<Shared>> pHeld(static_cast<std::shared_ptr<Shared>*>(pParam));
    Shared& shared = **pHeld;
    uint64_t nSeen = 0;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            // Comparing the round counter rather than a flag makes a worker run once per Encode
            // and sleep on through spurious wakes.
            shared.cvStart.wait(lock, [&] { return shared.bStop || shared.nRound != nSeen; });
            if (shared.bStop)
                return 0;
            nSeen = shared.nRound;
        }
        TakeStrips(shared);
        std::lock_guard<std::mutex> lock(shared.mutex);
        // Only workers are counted; the last one to finish wakes the caller waiting in Encode.
        if (--shared.nThreadsBusy == 0)
            shared.cvDone.notify_one();
    }
}

int CVideo1Strips::Encode(const AVFrame* pPicture, bool bKey, uint8_t* pOutput, size_t nCapacity, bool* pbKey)
{
    if (!m_pShared || m_pShared->vStrips.empty() || !pPicture->data[0])
        return -1;
    Shared& shared = *m_pShared;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        // The workers read pPicture only during this round, and Encode does not return until they
        // are done with it.
        shared.pPicture = pPicture;
        shared.bKey = bKey;
        shared.nNextStrip = 0;
        // The count is set under the lock before the round starts, so the caller's wait below
        // cannot see 0 before the workers have run.
        shared.nThreadsBusy = m_vThreads.size();
        ++shared.nRound;
    }
    shared.cvStart.notify_all();
    TakeStrips(shared);
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        shared.cvDone.wait(lock, [&] { return shared.nThreadsBusy == 0; });
    }

    size_t nSize = 0;
    bool bAllKey = true;
    for (size_t s = shared.vStrips.size(); s-- > 0;)
    {
        const Strip& strip = shared.vStrips[s];
        // A strip shorter than an end code did not code, and the whole picture fails.
        if (strip.nBytes < kEndCodeBytes)
            return -1;
        // Every strip but the top one (coded last) loses its end code.
        const size_t nBytes = strip.nBytes - (s == 0 ? 0 : kEndCodeBytes);
        if (nSize + nBytes > nCapacity)
            return -1;
        std::memcpy(pOutput + nSize, strip.vCode.data(), nBytes);
        nSize += nBytes;
        // The picture is a key picture only when every strip was coded as one.
        bAllKey = bAllKey && strip.bKey;
    }
    *pbKey = bAllKey;
    return static_cast<int>(nSize);
}

void CVideo1Strips::Close()
{
    if (!m_pShared)
        return;
    // Stop, wake every thread, join them; each holds what it codes with.
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->bStop = true;
    }
    m_pShared->cvStart.notify_all();
    // One deadline bounds the whole Close rather than each thread: once it has passed, the
    // remaining threads get only a zero-length wait.
    const ULONGLONG nDeadline = ::GetTickCount64() + kStopBoundMs;
    uint32_t nLeft = 0;
    for (HANDLE hThread : m_vThreads)
    {
        const ULONGLONG nNow = ::GetTickCount64();
        const DWORD dwWait = nNow >= nDeadline ? 0 : static_cast<DWORD>(nDeadline - nNow);
        if (::WaitForSingleObject(hThread, dwWait) != WAIT_OBJECT_0)
            ++nLeft;
        ::CloseHandle(hThread);
    }
    m_vThreads.clear();
    // A thread still running keeps its own reference, so the shared state lives until that thread
    // returns.
    m_pShared.reset();
    if (nLeft == 0)
        return;
    // A running count over the whole process, for the debug line.
    const uint32_t nAll = g_nLeftThreads += nLeft;
    wchar_t szLine[160];
    std::swprintf(szLine, 160, L"vfwenc: %u coding threads did not end within %lu ms: left running (%u in all)\n",
                  static_cast<unsigned>(nLeft), static_cast<unsigned long>(kStopBoundMs), static_cast<unsigned>(nAll));
    ::OutputDebugStringW(szLine);
    // Their code must stay mapped while they run.
    HMODULE hSelf = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                         reinterpret_cast<LPCWSTR>(&CVideo1Strips::ThreadMain), &hSelf);
}
