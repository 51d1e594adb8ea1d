#include "tessaly_hd/engine/frame_ctrl.h"

#include "afx/afx_joinable_thread.h"
#include "afx/afx_output.h"

#include <algorithm>
#include <new>

namespace
{

// The sound output until a backup names its recorder: IMA ADPCM channels.
constexpr int HD_AUDIO_DEVICE_TYPE = 20;
constexpr int HD_AUDIO_DEVICE_CODE = 203;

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
// A pause lets the decode threads finish the picture they are working on:
// each then waits for an event. One that is still busy after this (paced
// through what the rings hold at the end of the data) goes on by itself.
constexpr DWORD PAUSE_SETTLE_BOUND_MS = 100;
// At shutdown the ReadFile thread is waited for this long: the program must end.
constexpr DWORD READFILE_SHUTDOWN_BOUND_MS = 3000;
// A user-interface thread waiting for the turn lock, or for the decode
// threads to settle, looks at its sent messages this often.
constexpr DWORD UI_WAIT_SLICE_MS = 5;

// Handles what other threads and processes send to this thread's windows:
// the waits of the user-interface thread must keep the window answering.
void ServeSentMessages()
{
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

// Waits up to nMs for a sent message (or nothing), then handles what came.
void WaitServingSentMessages(DWORD nMs)
{
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, nMs, QS_SENDMESSAGE);
    ServeSentMessages();
}

DWORD RemainingUntil(ULONGLONG nDeadline)
{
    const ULONGLONG nNow = ::GetTickCount64();
    return nNow >= nDeadline ? 0 : static_cast<DWORD>(nDeadline - nNow);
}

} // namespace

// The turn lock taken by the user-interface thread (a seek, a turn): the
// ReadFile thread is asked to leave it at its next window of a scan, and the
// messages sent meanwhile are handled, so that the window answers while the
// thread finishes what it reads.
class CFrameCtrl::CTurnPark
{
public:
    explicit CTurnPark(CFrameCtrl& engine) : m_engine(engine)
    {
        ++m_engine.m_nParkRequests;
        while (!m_engine.m_turnLock.TryLock())
            WaitServingSentMessages(UI_WAIT_SLICE_MS);
        --m_engine.m_nParkRequests;
    }
    ~CTurnPark() { m_engine.m_turnLock.Unlock(); }
    CTurnPark(const CTurnPark&) = delete;
    CTurnPark& operator=(const CTurnPark&) = delete;

private:
    CFrameCtrl& m_engine;
};

class CFrameCtrl::COperation
{
public:
    explicit COperation(CFrameCtrl& engine) : m_engine(engine) { ++m_engine.m_nOperations; }
    ~COperation() { m_engine.End_Operation(); }
    COperation(const COperation&) = delete;
    COperation& operator=(const COperation&) = delete;

private:
    CFrameCtrl& m_engine;
};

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

CFrameCtrl::CFrameCtrl(IWaveDevice* pWaveDevice)
    : m_pLink(std::make_shared<CReadLink>()), m_hStopEvent(m_pLink->hStopEvent), m_hRunEvent(m_pLink->hRunEvent),
      m_turnLock(m_pLink->turnLock)
{
    if (!m_hStopEvent || !m_hRunEvent)
        AfxTrace(L"[ERROR] CFrameCtrl::Create_Event() ");

    m_pAudio = std::make_unique<CAudio>(pWaveDevice);
    m_pAudio->Init(HD_AUDIO_DEVICE_TYPE, HD_AUDIO_DEVICE_CODE);
    // A device that cannot play is said once, when the engine is made: the
    // windows do not exist yet, so the box has no owner.
    if (!m_pAudio->Open())
        AfxMessageBox(HD_SOUND_DEVICE_ERROR_TEXT, MB_OK);

    for (auto& pChannel : m_pChannels)
        pChannel = std::make_unique<CChannelCtrl>(this);
    // No ReadFile thread yet: it has nothing to read before a backup is
    // accepted, and Open_File starts one for every backup it accepts.
}

CFrameCtrl::~CFrameCtrl()
{
    Shutdown();
    // A ReadFile thread left running by the shutdown keeps what it still
    // uses (its link, its reference to the reader, this thread object, which
    // its end reads) and ends at its next look at the stop event.
    m_pThread = nullptr;
    m_pReader.reset();
    if (m_pAudio)
        m_pAudio->Close();
}

void CFrameCtrl::Shutdown()
{
    m_bShutDown = true;
    m_bHasDeferredOpen = false;
    // Inside another operation (its wait handled a message that asked for
    // this), the channels it is stopping must outlive it: the teardown
    // follows when it has ended.
    if (m_bTornDown || m_nOperations > 0)
        return;
    m_bTornDown = true;
    bool bTurnHeld = false;
    if (!Destroy_Thread(READFILE_SHUTDOWN_BOUND_MS))
    {
        m_bLeftThreads = true;
        // Outside the turn lock (held in a callback, say) the thread looks at
        // its stop before it touches the engine again: the channels can go.
        // Inside it (a read that does not return) it may still hand a frame
        // on: they stay with it.
        bTurnHeld = m_turnLock.TryLock() != FALSE;
        if (!bTurnHeld)
        {
            for (auto& pChannel : m_pChannels)
                if (pChannel)
                    pChannel->Ask_Stop();
            for (auto& pChannel : m_pChannels)
                static_cast<void>(pChannel.release());
            return;
        }
    }
    // Each channel's teardown stops its decode thread: after this no callback
    // of the engine runs any more. A thread that does not end in its bound
    // (held in a draw) keeps its channel: that one is left to the end of the
    // process rather than freed under the thread or waited for without end.
    for (auto& pChannel : m_pChannels)
        if (pChannel)
            pChannel->Ask_Stop();
    const ULONGLONG nDeadline = ::GetTickCount64() + CHANNEL_STOP_REPORT_MS;
    for (auto& pChannel : m_pChannels)
    {
        if (pChannel && !pChannel->Stop_Thread(RemainingUntil(nDeadline)))
        {
            m_bLeftThreads = true;
            static_cast<void>(pChannel.release());
            continue;
        }
        pChannel.reset();
    }
    if (bTurnHeld)
        m_turnLock.Unlock();
}

// ---- callbacks ----

int CFrameCtrl::Set_InfoCallback(void* pContext, PFN_BACKUP_INFO pfn)
{
    m_pInfoContext = pContext;
    m_pfnInfo = pfn;
    return 1;
}

int CFrameCtrl::Set_AviCallback(void* pContext, PFN_ENABLE_AVI pfn)
{
    // Both callbacks of an open share one context; the information
    // callback's, when it brought one.
    if (!m_pInfoContext)
        m_pInfoContext = pContext;
    m_pAviContext = m_pInfoContext;
    m_pfnAvi = pfn;
    return 1;
}

int CFrameCtrl::Set_DrawCallback(int nIndex, void* pWindow, PFN_DRAW_FRAME pfn)
{
    CChannelCtrl* pChannel = Get_Channel(nIndex);
    if (!pChannel)
        return 0;
    pChannel->Set_Window(pWindow);
    pChannel->m_pfnDrawFrame.store(pfn);
    return 1;
}

int CFrameCtrl::Set_StateCallback(void* pContext, PFN_PLAY_STATE pfn)
{
    m_pStateContext.store(pContext);
    m_pfnState.store(pfn);
    return 1;
}

int CFrameCtrl::Set_LayoutCallback(void* pContext, PFN_LAYOUT pfn)
{
    m_pLayoutContext = pContext;
    m_pfnLayout = pfn;
    return 1;
}

int CFrameCtrl::Set_PositionCallback(void* pContext, PFN_PLAY_POSITION pfn)
{
    m_pPositionContext.store(pContext);
    m_pfnPosition.store(pfn);
    return 1;
}

void CFrameCtrl::Report_State(int nMode, int nKind)
{
    const PFN_PLAY_STATE pfn = m_pfnState.load();
    if (pfn)
        pfn(m_pStateContext.load(), static_cast<PlayMode>(nMode), nKind);
}

// ---- channels ----

CChannelCtrl* CFrameCtrl::Get_Channel(int nIndex)
{
    if (nIndex < 0 || nIndex >= HD_MAX_CHANNELS)
        return nullptr;
    return m_pChannels[nIndex].get();
}

void CFrameCtrl::Set_ChannelCount(int nCount)
{
    m_nChannelCount.store(std::clamp(nCount, 0, HD_MAX_CHANNELS));
}

void CFrameCtrl::Select_Channel(int nIndex)
{
    if (nIndex < 0 || nIndex >= HD_MAX_CHANNELS)
        return;
    m_nAudioChannel.store(nIndex);
    for (int i = 0; i < m_nChannelCount.load(); ++i)
        if (CChannelCtrl* pChannel = Get_Channel(i))
            pChannel->m_bAudio.store(i == nIndex ? 1 : 0);
}

void CFrameCtrl::Set_FullChannel(int bOn, int nIndex)
{
    const bool bValid = nIndex >= 0 && nIndex < HD_MAX_CHANNELS;
    const int nFull = bOn == 1 && bValid ? nIndex : -1;
    for (int i = 0; i < m_nChannelCount.load(); ++i)
        if (CChannelCtrl* pChannel = Get_Channel(i))
            pChannel->Set_FullSize(i == nFull ? 1 : 0);
    m_nFullChannel.store(nFull);
    Apply_AudioRule();
}

void CFrameCtrl::Set_ChannelVisible(int nIndex, int bVisible)
{
    if (CChannelCtrl* pChannel = Get_Channel(nIndex))
        pChannel->m_bVisible.store(bVisible ? 1 : 0);
}

int CFrameCtrl::Restart_Channels(BOOL bShowIdle)
{
    COperation operation(*this);
    // All are asked to stop first: channels held in their draws at once
    // (a window system that does not answer) cost one bound together.
    for (int i = 0; i < m_nChannelCount.load(); ++i)
        if (CChannelCtrl* pChannel = Get_Channel(i))
            pChannel->Ask_Stop();
    const ULONGLONG nDeadline = ::GetTickCount64() + CHANNEL_STOP_REPORT_MS;
    for (int i = 0; i < m_nChannelCount.load(); ++i)
        if (CChannelCtrl* pChannel = Get_Channel(i))
            pChannel->Restart_Thread(bShowIdle ? 1 : 0, RemainingUntil(nDeadline));
    return 1;
}

void CFrameCtrl::Push_ModeToChannels(bool bHoldFrames)
{
    const int nMode = m_nMode.load();
    const int nSpeed = m_nSpeed.load();
    for (int i = 0; i < m_nChannelCount.load(); ++i)
        if (CChannelCtrl* pChannel = Get_Channel(i))
        {
            pChannel->m_nMode.store(nMode);
            pChannel->m_nSpeed.store(nSpeed);
            pChannel->m_bHoldFrames.store(bHoldFrames ? 1 : 0);
        }
}

void CFrameCtrl::Set_ResyncOfChannels()
{
    for (int i = 0; i < m_nChannelCount.load(); ++i)
        if (CChannelCtrl* pChannel = Get_Channel(i))
            pChannel->m_bResync.store(1);
}

void CFrameCtrl::Apply_AudioRule()
{
    if (m_pAudio && !KeepsSound(m_nMode.load(), m_nSpeed.load(), m_nFullChannel.load()))
        m_pAudio->Clear();
}

int CFrameCtrl::Audio_Control(int nCommand, int nValue)
{
    if (!m_pAudio)
        return 0;
    if (nCommand == AUDIO_CMD_VOLUME)
    {
        const DWORD dwHalf = static_cast<DWORD>(std::clamp(nValue, 0, AUDIO_VOLUME_STEPS) * AUDIO_VOLUME_STEP);
        m_pAudio->SetVolume(dwHalf | (dwHalf << 16));
    }
    else if (nCommand == AUDIO_CMD_PAUSE)
    {
        if (nValue == 1)
            m_pAudio->Pause();
        else
            m_pAudio->Restart();
    }
    return 1;
}

// ---- play modes ----

int CFrameCtrl::Set_PlayMode(int nMode, int* pSpeed, int nKind)
{
    if (!IsBackwardMode(nMode) && !IsForwardMode(nMode))
        return Change_Mode(nMode, pSpeed, nKind, -1, true);
    // A turn and the mode it turns for are one operation: an open asked
    // while the turn waits is carried out after both, never between them or
    // under the turn lock.
    COperation operation(*this);
    Turn_AtScreen(nMode);
    return Change_Mode(nMode, pSpeed, nKind, -1, true);
}

void CFrameCtrl::Turn_AtScreen(int nMode)
{
    const int nLastRead = m_nLastReadMode.exchange(nMode);
    // Asked from a message handled inside a seek's key-frame search, which
    // holds the reader mid-scan: the seek's own reading follows the new mode.
    if (!m_pReader || m_bShutDown || m_bKeySearch || !TurnsDirection(nLastRead, nMode))
        return;
    const bool bBackward = IsBackwardMode(nMode);
    ::ResetEvent(m_hRunEvent);
    {
        CTurnPark park(*this);
        m_nSeekCount.fetch_add(1);
        m_bReadNext = true;
        // The pictures on the screen, read back near the reader, which stands
        // a few records away from them.
        const uint64_t nAt = m_pReader->Get_Position();
        bool bShown[HD_MAX_CHANNELS] = {};
        uint32_t nLow[HD_MAX_CHANNELS] = {};
        bool bAny = false;
        uint64_t nTarget = 0;
        const int nCount = m_nChannelCount.load();
        for (int i = 0; i < nCount; ++i)
        {
            CChannelCtrl* pChannel = Get_Channel(i);
            if (!pChannel || !pChannel->Get_ShownOffset(nLow[i]))
                continue;
            bShown[i] = true;
            const uint64_t nOffset = FullOffsetNear(nLow[i], nAt);
            nTarget = !bAny ? nOffset : bBackward ? std::max(nTarget, nOffset) : std::min(nTarget, nOffset);
            bAny = true;
        }
        Restart_Channels(FALSE);
        for (int i = 0; i < HD_MAX_CHANNELS; ++i)
        {
            m_bSkipping[i] = bBackward && bShown[i];
            m_nSkipFrom[i] = bShown[i] ? FullOffsetNear(nLow[i], nAt) : 0;
            if (!bBackward && bShown[i])
                Get_Channel(i)->Hide_Through(nLow[i]);
        }
        // Without a picture on the screen the reader reads on from where it
        // stands.
        if (bAny)
        {
            m_pReader->Seek(static_cast<LONGLONG>(nTarget), FILE_BEGIN);
            m_pReader->Forget_PrevLength();
        }
    }
    // The new mode sets the run event again.
}

int CFrameCtrl::Change_Mode(int nMode, int* pSpeed, int nKind, int nOnlyFrom, bool bSettle)
{
    if (!IsEngineMode(nMode))
        return 0;
    int nSpeed = 0;
    {
        CSingleLock lock(m_modeLock);
        const int nOld = m_nMode.load();
        if (nOnlyFrom >= 0 && nOld != nOnlyFrom)
            return 0;
        m_nPrevMode.store(nOld);
        m_nMode.store(nMode);
        nSpeed = ModeSpeed(nMode, m_nSpeed.load(), m_nFastDirection);
        m_nSpeed.store(nSpeed);
        // Paused by the end of the data while playing, the decode threads
        // still show what their rings hold. Any other pause holds the frames:
        // a frame put by a read that was under way is not shown. Met by a
        // step, the end pauses like that: what the rings hold is shown one
        // picture a step (the frame events stay set, so that a step asked
        // before the end still finds the frames put for it). A pause asked
        // while paused there keeps it so.
        if (nMode != PLAYMODE_PAUSE)
            m_bSteppedEnd = false;
        else if (m_bEnd.load() && IsStepMode(nOld))
            m_bSteppedEnd = true;
        // The channels learn the mode before they are woken for it.
        Push_ModeToChannels(nMode == PLAYMODE_PAUSE && (!m_bEnd.load() || m_bSteppedEnd));
        if (nMode == PLAYMODE_PAUSE)
        {
            ::ResetEvent(m_hRunEvent);
            if (!m_bEnd.load())
                for (int i = 0; i < m_nChannelCount.load(); ++i)
                    if (CChannelCtrl* pChannel = Get_Channel(i))
                        pChannel->Reset_FrameEvent();
        }
        else
        {
            if (IsStepMode(nMode))
                for (int i = 0; i < m_nChannelCount.load(); ++i)
                    if (CChannelCtrl* pChannel = Get_Channel(i))
                        pChannel->Set_StepEvent();
            ::SetEvent(m_hRunEvent);
        }
        Apply_AudioRule();
    }
    if (nMode == PLAYMODE_PAUSE && bSettle)
        Wait_PauseSettled();
    if (pSpeed)
        *pSpeed = nSpeed;
    Report_State(nMode, nKind);
    return 1;
}

void CFrameCtrl::Wait_PauseSettled()
{
    // Its sent messages are handled meanwhile: an open asked there follows.
    COperation operation(*this);
    const ULONGLONG nDeadline = ::GetTickCount64() + PAUSE_SETTLE_BOUND_MS;
    for (;;)
    {
        bool bSettled = true;
        for (int i = 0; i < m_nChannelCount.load() && bSettled; ++i)
            if (CChannelCtrl* pChannel = Get_Channel(i))
                bSettled = !pChannel->Is_Usable() || pChannel->Is_ThreadLate() || pChannel->Is_Waiting();
        if (bSettled || ::GetTickCount64() >= nDeadline)
            return;
        WaitServingSentMessages(1);
    }
}

const BK_FILE_INFO* CFrameCtrl::Get_FileInfo() const
{
    return m_pReader ? &m_pReader->Get_BkFileInfo() : nullptr;
}

int CFrameCtrl::Seek_Position(LONGLONG nPosition, int nKind)
{
    // A seek asked from a message handled inside another operation's wait
    // would run on top of it: a stop underway, or the turn lock held.
    if (!m_pReader || m_bShutDown || m_nOperations > 0)
        return 0;
    COperation operation(*this);
    const uint64_t nDataStart = m_nDataStart.load();
    const uint64_t nFileSize = m_pReader->Get_FileSize();
    if (!IsSeekAccepted(nPosition, nDataStart, nFileSize))
        return 0;
    const uint64_t nTarget = ScalePositionUp(static_cast<uint64_t>(nPosition), m_scale, nDataStart, nFileSize);

    ::ResetEvent(m_hRunEvent);
    {
        // Taking the turn lock waits until the ReadFile thread has left its
        // read and hand-over; it then stays out of the reader and the rings
        // until the lock is left.
        CTurnPark park(*this);
        m_nSeekCount.fetch_add(1);
        // A frame read before the seek and still waiting for a slot belongs
        // to the old position.
        m_bReadNext = true;
        Restart_Channels(FALSE);
        // The reading starts afresh here, in the direction of the mode that
        // follows (a pause steps forward).
        const int nMode = m_nMode.load();
        m_nLastReadMode.store(nMode == PLAYMODE_PAUSE ? PLAYMODE_STEPF : nMode);
        for (bool& bSkipping : m_bSkipping)
            bSkipping = false;
        // The search may cross a hole of gigabytes: the reader's scan hook
        // handles the messages sent meanwhile (OnScanWindow).
        m_bKeySearch = true;
        m_pReader->Seek_KeyFrame(nTarget, m_nMode.load() >= PLAYMODE_PAUSE ? SEEK_KEY_BACKWARD : SEEK_KEY_FORWARD);
        m_bKeySearch = false;
    }
    ::SetEvent(m_hRunEvent);

    const int nMode = m_nMode.load();
    if (nMode == PLAYMODE_PAUSE)
        Set_PlayMode(PLAYMODE_STEPF, nullptr, nKind);
    else if (IsStepMode(nMode))
        Set_PlayMode(nMode, nullptr, nKind);
    return 1;
}

// ---- opening ----

int CFrameCtrl::Open_File(LPCWSTR pszPath)
{
    if (m_bShutDown)
        return 0;
    // The waits of the engine's operations handle sent messages (a second
    // instance's hand-over among them), and a window's message loop runs
    // inside the information callback (the password dialog): an open asked
    // there would tear down what the operation underneath still uses, or
    // wait for a thread that waits for it. It is queued instead and carried
    // out by the operation's end.
    m_strDeferredOpen = pszPath ? pszPath : L"";
    m_bHasDeferredOpen = true;
    if (m_nOperations == 0)
        Run_QueuedOpens();
    return 0;
}

void CFrameCtrl::End_Operation()
{
    if (--m_nOperations > 0)
        return;
    Run_QueuedOpens();
    if (m_bShutDown && !m_bTornDown)
        Shutdown();
}

void CFrameCtrl::Run_QueuedOpens()
{
    while (m_bHasDeferredOpen && !m_bShutDown)
    {
        const std::wstring path = std::move(m_strDeferredOpen);
        m_strDeferredOpen.clear();
        m_bHasDeferredOpen = false;
        ++m_nOperations;
        Open_Now(path);
        --m_nOperations;
    }
}

void CFrameCtrl::Pause_Unplayed()
{
    {
        CSingleLock lock(m_modeLock);
        m_nPrevMode.store(m_nMode.load());
        m_nMode.store(PLAYMODE_PAUSE);
        m_nSpeed.store(0);
        ::ResetEvent(m_hRunEvent);
        for (int i = 0; i < m_nChannelCount.load(); ++i)
            if (CChannelCtrl* pChannel = Get_Channel(i))
                pChannel->Reset_FrameEvent();
        Push_ModeToChannels();
        Apply_AudioRule();
    }
    Report_State(PLAYMODE_PAUSE, PLAY_STATE_CHANGE);
}

void CFrameCtrl::Open_Now(const std::wstring& path)
{
    if (!Destroy_Thread())
    {
        // Held in a callback past its bound, the thread still reads the
        // backup and feeds the channels: nothing of theirs may be replaced.
        // The open is given up; a later one finds the thread ended.
        Set_PlayMode(PLAYMODE_PAUSE, nullptr, PLAY_STATE_CHANGE);
        return;
    }
    Restart_Channels(TRUE);

    // The candidate is read beside the accepted backup, which stays as it is
    // until the candidate is accepted: the windows keep pointing at its
    // information.
    auto pCandidate = std::make_unique<CFileCtrl>();
    pCandidate->Open_File(path.c_str());
    if (!pCandidate->Read_Header())
    {
        m_nHeaderFailure = pCandidate->Get_HeaderResult();
        m_strHeaderFailurePath = path;
        // The windows go back to their empty view: the backup before is
        // forgotten with them.
        if (m_pfnInfo)
            m_pfnInfo(m_pInfoContext, nullptr);
        m_pReader.reset();
        Pause_Unplayed();
        return;
    }
    pCandidate->Get_FileInfo(FALSE);
    BK_FILE_INFO& info = pCandidate->Get_BkFileInfo();
    const POSITION_SCALE scale = GetPositionScale(info.FileSize);
    if (scale.bLarge)
        info.EndPosition = LARGE_FILE_RANGE;

    const int bAccepted = m_pfnInfo ? m_pfnInfo(m_pInfoContext, &info) : 1;
    if (m_bShutDown)
        return;
    if (!bAccepted)
    {
        // The backup accepted before can be played on from where it stood.
        if (m_pReader)
            Create_Thread();
        Set_PlayMode(PLAYMODE_PAUSE, nullptr, PLAY_STATE_CHANGE);
        return;
    }

    m_pReader = std::move(pCandidate);
    m_pReader->Set_ScanHook(OnScanWindow, this);
    // Under the turn lock: a ReadFile thread that was left parked by a
    // refused open is gone (Destroy_Thread above), but the lock keeps the
    // rule of who writes these.
    {
        CSingleLock turn(m_turnLock);
        m_nLastReadMode.store(PLAYMODE_PLAY);
        for (bool& bSkipping : m_bSkipping)
            bSkipping = false;
    }
    m_scale = scale;
    m_nDeviceCode.store(info.DeviceCode);
    m_nDataStart.store(info.DataStart);
    m_bEnd.store(false);
    m_pAudio->SetDevice(static_cast<int>(info.DeviceCode));
    if (m_pfnAvi)
        m_pfnAvi(m_pAviContext, info.DeviceCode != NO_AVI_DEVICE_CODE);
    Create_Thread();

    {
        CSingleLock lock(m_modeLock);
        if (m_nMode.load() <= PLAYMODE_PAUSE)
            Set_ResyncOfChannels();
        m_nPrevMode.store(m_nMode.load());
        m_nMode.store(PLAYMODE_PLAY);
        m_nSpeed.store(1);
        m_bSteppedEnd = false;
        Push_ModeToChannels();
        ::SetEvent(m_hRunEvent);
        Apply_AudioRule();
    }
    Report_State(PLAYMODE_PLAY, PLAY_STATE_CHANGE);
}

// ---- the ReadFile thread ----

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

bool CFrameCtrl::OnScanWindow(void* pContext)
{
    auto* pEngine = static_cast<CFrameCtrl*>(pContext);
    if (::GetCurrentThreadId() == pEngine->m_dwReadThreadId.load())
        // The ReadFile thread leaves a scan for a stop, and for the user-
        // interface thread waiting to take the turn lock.
        return pEngine->m_nParkRequests.load() == 0 && ::WaitForSingleObject(pEngine->m_hStopEvent, 0) != WAIT_OBJECT_0;
    ServeSentMessages();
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
