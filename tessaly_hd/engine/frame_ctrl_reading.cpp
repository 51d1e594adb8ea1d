// The ReadFile thread: it reads frames in the direction of the play mode and
// hands each to the ring of its channel; its start, its stop and its scans.
#include "tessaly_hd/engine/frame_ctrl.h"

#include "afx/afx_joinable_thread.h"
#include "afx/afx_output.h"
#include "tessaly_hd/engine/frame_ctrl_waits.h"

#include <new>

namespace
{

// How long the ReadFile thread waits before it offers a frame again to a full
// ring: the decode threads empty a slot per picture, 40 ms at 25 fps.
constexpr DWORD RING_FULL_RETRY_MS = 60;
// After the end of the data the thread rests before its next turn, which
// waits for a new mode.
constexpr DWORD DATA_END_REST_MS = 10;
// A turn that finds the engine paused while its run event is still set (a
// seek sets it a moment before its step) rests this long instead of turning
// again at once.
constexpr DWORD PAUSE_TURN_REST_MS = 20;

} // namespace

CFrameCtrl::CReadLink::CReadLink()
    : hStopEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      hRunEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

CFrameCtrl::CReadLink::~CReadLink()
{
    for (HANDLE hEvent : {hStopEvent, hRunEvent})
        if (hEvent)
            ::CloseHandle(hEvent);
}

// What a new ReadFile thread is handed; it owns this.
struct CFrameCtrl::READFILE_START
{
    CFrameCtrl* pEngine;
    std::shared_ptr<CReadLink> pLink;
};

BOOL CFrameCtrl::Create_Thread()
{
    // A second ReadFile thread must never run beside the first.
    if (!Destroy_Thread() || !m_pReader || !m_hStopEvent || !m_hRunEvent)
        return FALSE;
    ::ResetEvent(m_hStopEvent);
    // A frame the thread before held for a full ring went with its buffer.
    m_bReadNext = true;
    auto* pStart = new READFILE_START {this, m_pLink};
    m_pThread = AfxBeginJoinableThread(ReadFile_ThreadProc, pStart);
    if (!m_pThread)
        delete pStart;
    m_dwReadThreadId.store(m_pThread ? m_pThread->m_nThreadID : 0);
    return m_pThread ? TRUE : FALSE;
}

bool CFrameCtrl::On_ScanWindow(void* pContext)
{
    auto* pEngine = static_cast<CFrameCtrl*>(pContext);
    if (::GetCurrentThreadId() == pEngine->m_dwReadThreadId.load())
        // The ReadFile thread leaves a scan for a stop, and for the user-
        // interface thread waiting to take the turn lock.
        return pEngine->m_nParkRequests.load() == 0 && ::WaitForSingleObject(pEngine->m_hStopEvent, 0) != WAIT_OBJECT_0;
    AfxWaitServingSentMessages(nullptr, 0);
    return true;
}

bool CFrameCtrl::Destroy_Thread(DWORD dwBound)
{
    if (!m_pThread)
        return true;
    COperation operation(*this);
    ::SetEvent(m_hStopEvent);
    // The thread's pause at the end of the data is sent to the windows of
    // this thread: the join handles it, or both would wait for ever.
    if (!AfxEndJoinableThread(m_pThread, dwBound, L"CFrameCtrl ReadFile thread"))
    {
        AfxTrace(L"[ERROR] CFrameCtrl::Destroy_Thread()  ReadFile Thread Close  ");
        return false;
    }
    m_dwReadThreadId.store(0);
    return true;
}

UINT __cdecl CFrameCtrl::ReadFile_ThreadProc(LPVOID pParam)
{
    const std::unique_ptr<READFILE_START> pStart(static_cast<READFILE_START*>(pParam));
    const std::shared_ptr<CReadLink> pLink = pStart->pLink;
    std::unique_ptr<uint8_t[]> pBuffer(new (std::nothrow) uint8_t[MAX_FRAME_SIZE]);
    if (!pBuffer)
    {
        AfxTrace(L"[ERROR] CFrameCtrl::ReadFile_Thread()  no frame buffer\n");
        return 0;
    }
    FRAME_DESC frame = {};
    frame.pData = pBuffer.get();
    // The stop comes first: the engine is touched only after a run event
    // seen without it.
    const HANDLE events[2] = {pLink->hStopEvent, pLink->hRunEvent};
    while (::WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1 &&
           pStart->pEngine->ReadFile_Turn(frame, *pLink))
    {
    }
    return 0;
}

bool CFrameCtrl::ReadFile_Turn(FRAME_DESC& frame, const CReadLink& link)
{
    uint64_t nPosition = 0;
    bool bReport = false;
    bool bEnd = false;
    bool bWaiting = false;
    int nMode = PLAYMODE_PAUSE;
    PFN_PLAY_POSITION pfnPosition = nullptr;
    void* pPositionContext = nullptr;
    POSITION_SCALE scale;
    {
        CSingleLock turn(m_turnLock);
        if (link.Is_Stopped())
            return false;
        nMode = m_nMode.load();
        const int nSpeed = m_nSpeed.load();
        const uint32_t nSeekCount = m_nSeekCount.load();
        // Its own reference: a read that does not return keeps the reader
        // even past the engine.
        const std::shared_ptr<CFileCtrl> pReader = m_pReader;
        if (nMode == PLAYMODE_PAUSE || !IsEngineMode(nMode))
        {
            nPosition = pReader->Get_Position();
            bReport = true;
        }
        else
        {
            if (m_bReadNext)
            {
                const bool bBackward = IsBackwardMode(nMode);
                const int nResult = bBackward ? pReader->Read_Prev(frame) : pReader->Read_Frame(frame);
                if (link.Is_Stopped())
                    return false;
                // A scan left for a stop or a park goes on at the next turn.
                if (nResult == FILE_READ_INTERRUPTED)
                    return true;
                // Any other failed read ends the reading: a reader that cannot
                // read on would otherwise be asked again at once, for ever.
                if (nResult != FILE_READ_OK)
                    bEnd = true;
                else if (!IsFrameHandedOn(nMode, nSpeed, frame.FrameType) || Is_SkippedAfterTurn(frame, bBackward))
                    return true;
                else
                {
                    m_bEnd.store(false);
                    nPosition = pReader->Get_Position();
                    bReport = true;
                    m_bReadNext = false;
                }
            }
            if (!bEnd && !m_bReadNext)
            {
                if (Hand_On(frame))
                    m_bReadNext = true;
                else
                    bWaiting = true;
            }
        }
        // A position read before a seek is not reported after it.
        bReport = bReport && nSeekCount == m_nSeekCount.load();
        pfnPosition = m_pfnPosition.load();
        pPositionContext = m_pPositionContext.load();
        scale = m_scale;
    }

    // Callbacks and waits happen outside the turn lock: a callback may send
    // a message to the user-interface thread, which may be waiting for the
    // lock in a seek. After each, the engine is touched again only when no
    // stop has come meanwhile.
    if (bReport && pfnPosition)
    {
        const uint64_t nShown = ScalePositionDown(nPosition, scale);
        pfnPosition(pPositionContext, static_cast<unsigned>(nShown), static_cast<unsigned>(nShown >> 32));
    }
    if (link.Is_Stopped())
        return false;
    if (bEnd)
    {
        On_DataEnd(nMode);
        return ::WaitForSingleObject(link.hStopEvent, DATA_END_REST_MS) != WAIT_OBJECT_0;
    }
    if (bWaiting)
        return ::WaitForSingleObject(link.hStopEvent, RING_FULL_RETRY_MS) != WAIT_OBJECT_0;
    if (nMode == PLAYMODE_PAUSE)
        return ::WaitForSingleObject(link.hStopEvent, PAUSE_TURN_REST_MS) != WAIT_OBJECT_0;
    return true;
}

bool CFrameCtrl::Is_SkippedAfterTurn(const FRAME_DESC& frame, bool bBackward)
{
    const uint32_t nChannel = frame.Channel;
    if (!bBackward || nChannel >= HD_MAX_CHANNELS || !m_bSkipping[nChannel])
        return false;
    if (m_pReader->Get_LastHeaderOffset() >= m_nSkipFrom[nChannel])
        return true;
    m_bSkipping[nChannel] = false;
    return false;
}

bool CFrameCtrl::Hand_On(const FRAME_DESC& frame)
{
    const int nChannel = static_cast<int>(frame.Channel);
    if (!Is_Served(nChannel))
        return true;
    if (frame.FrameType == FRAME_TYPE_AUDIO && nChannel != m_nAudioChannel.load())
        return true;
    CChannelCtrl* pChannel = Get_Channel(nChannel);
    if (!pChannel)
        return true;
    return pChannel->Put_Frame(frame) != CHANNEL_PUT_FULL;
}

void CFrameCtrl::On_DataEnd(int nModeRead)
{
    // Rewinding into the start of the data and pressing fast forward at
    // once must not end paused: an end found under a mode the user has left
    // meanwhile is not reported.
    m_bEnd.store(true);
    if (!Change_Mode(PLAYMODE_PAUSE, nullptr, PLAY_STATE_CHANGE, nModeRead, false))
        m_bEnd.store(false);
}
