/*
 * Makes the pictures asked for one at a time on a worker thread: Ask replaces the queue and raises
 * m_nSerial, Run takes the front ask under m_lock and decodes with the lock released, then keeps
 * the picture only if no abort came and the serial is unchanged. Stop clears everything under the
 * lock before waking and joining the worker.
 */
#include "orvend_viewer/engine/whole_picture_maker.h"

#include "afx/afx_joinable_thread.h"
#include "orvend_viewer/engine/play_state.h"

#include <utility>

CWholePictureMaker::~CWholePictureMaker()
{
    Stop();
}

bool CWholePictureMaker::Ask(LPCWSTR pszPath, const std::vector<WHOLE_PICTURE_ASK>& asks, MADE_FN made)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Run compares this serial after each decode, so a picture begun for an earlier Ask is
        // dropped.
        ++m_nSerial;
        m_strPath = pszPath ? pszPath : L"";
        m_asks.assign(asks.begin(), asks.end());
        m_made = std::move(made);
        m_madePictures.clear();
        m_bAbort = false;
    }
    if (asks.empty())
        return true;
    // The worker is started by the first non-empty Ask only; later Asks reuse it.
    if (!m_pThread && !(m_pThread = AfxBeginJoinableThread(WorkerProc, this)))
        return false;
    m_wake.notify_one();
    return true;
}

std::vector<REDECODED_PICTURE> CWholePictureMaker::TakeMade()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return std::move(m_madePictures);
}

void CWholePictureMaker::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bAbort = true;
        m_asks.clear();
        m_madePictures.clear();
    }
    m_wake.notify_one();
    AfxEndJoinableThread(m_pThread, PLAYBACK_JOIN_BOUND_MS, L"CWholePictureMaker thread");
}

UINT CWholePictureMaker::WorkerProc(LPVOID pParam)
{
    static_cast<CWholePictureMaker*>(pParam)->Run();
    return 0;
}

void CWholePictureMaker::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;)
    {
        // The predicate also covers a notify sent before the worker began waiting.
        m_wake.wait(lock, [this] { return m_bAbort || !m_asks.empty(); });
        if (m_bAbort)
            return;
        const WHOLE_PICTURE_ASK ask = m_asks.front();
        m_asks.pop_front();
        const uint32_t nSerial = m_nSerial;
        const std::wstring strPath = m_strPath;
        // Unlocked while decoding, so Ask, TakeMade and Stop do not wait for a slow decode.
        lock.unlock();
        REDECODED_PICTURE picture;
        const bool bMade = RedecodePicture(strPath.c_str(), ask.nChannel, ask.nPosition, picture);
        lock.lock();
        if (!bMade || m_bAbort || nSerial != m_nSerial)
            continue;
        m_madePictures.push_back(std::move(picture));
        // Called under the lock, so a newer Ask cannot slip between; it only posts.
        if (m_made)
            m_made();
    }
}
