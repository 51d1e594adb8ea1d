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
// A pause lets the decode threads finish the picture they are working on.
constexpr DWORD PAUSE_SETTLE_MS = 100;
// How long a stop waits before saying the ReadFile thread is late. It goes on
// waiting: a second ReadFile thread must never run beside the first.
constexpr DWORD READFILE_STOP_REPORT_MS = 2000;
// At shutdown it is waited for this long in all: the program must end.
constexpr DWORD READFILE_SHUTDOWN_BOUND_MS = 3000;

DWORD RemainingUntil(ULONGLONG nDeadline)
{
    const ULONGLONG nNow = ::GetTickCount64();
    return nNow >= nDeadline ? 0 : static_cast<DWORD>(nDeadline - nNow);
}

} // namespace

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

CFrameCtrl::CFrameCtrl(IWaveDevice* pWaveDevice)
{
    m_hStopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hRunEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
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
    if (m_pThread)
    {
        // The ReadFile thread outlived its bound: what it reads and waits on
        // stays for it (the window ends the process at once).
        static_cast<void>(m_pReader.release());
        return;
    }
    if (m_hStopEvent)
        ::CloseHandle(m_hStopEvent);
    if (m_hRunEvent)
        ::CloseHandle(m_hRunEvent);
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
    if (!Destroy_Thread(READFILE_SHUTDOWN_BOUND_MS))
    {
        // It may still hand frames to the channels: they stay with it.
        m_bLeftThreads = true;
        for (auto& pChannel : m_pChannels)
            if (pChannel)
                pChannel->Ask_Stop();
        for (auto& pChannel : m_pChannels)
            static_cast<void>(pChannel.release());
        return;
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
    if (IsBackwardMode(nMode) || IsForwardMode(nMode))
        Turn_AtScreen(nMode);
    return Change_Mode(nMode, pSpeed, nKind, -1);
}

void CFrameCtrl::Turn_AtScreen(int nMode)
{
    const int nLastRead = m_nLastReadMode.exchange(nMode);
    if (!m_pReader || m_bShutDown || !TurnsDirection(nLastRead, nMode))
        return;
    const bool bBackward = IsBackwardMode(nMode);
    ::ResetEvent(m_hRunEvent);
    {
        CSingleLock park(m_turnLock);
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

int CFrameCtrl::Change_Mode(int nMode, int* pSpeed, int nKind, int nOnlyFrom)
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
    if (nMode == PLAYMODE_PAUSE)
        ::Sleep(PAUSE_SETTLE_MS);
    if (pSpeed)
        *pSpeed = nSpeed;
    Report_State(nMode, nKind);
    return 1;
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
        CSingleLock park(m_turnLock);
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
        m_pReader->Seek_KeyFrame(nTarget, m_nMode.load() >= PLAYMODE_PAUSE ? SEEK_KEY_BACKWARD : SEEK_KEY_FORWARD);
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
    Destroy_Thread();
    Restart_Channels(TRUE);

    // The candidate is read beside the accepted backup, which stays as it is
    // until the candidate is accepted: the windows keep pointing at its
    // information.
    auto pCandidate = std::make_unique<CFileCtrl>();
    pCandidate->Open_File(path.c_str());
    const auto forgetUnreadable = [&]
    {
        m_nHeaderFailure = pCandidate->Get_HeaderResult();
        m_strHeaderFailurePath = path;
        // The windows go back to their empty view: the backup before is
        // forgotten with them.
        if (m_pfnInfo)
            m_pfnInfo(m_pInfoContext, nullptr);
        m_pReader.reset();
        Pause_Unplayed();
    };
    if (!pCandidate->Read_Header())
    {
        forgetUnreadable();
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

    // Only a backup the windows took is read on: one of an unknown recorder
    // is refused for that, whatever its data.
    if (!pCandidate->Check_FirstRecord())
    {
        forgetUnreadable();
        return;
    }
    m_pReader = std::move(pCandidate);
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
    Destroy_Thread();
    if (!m_pReader || !m_hStopEvent || !m_hRunEvent)
        return FALSE;
    ::ResetEvent(m_hStopEvent);
    // A frame the thread before held for a full ring went with its buffer.
    m_bReadNext = true;
    m_pThread = AfxBeginJoinableThread(ReadFile_ThreadProc, this);
    return m_pThread ? TRUE : FALSE;
}

bool CFrameCtrl::Destroy_Thread(DWORD dwBound)
{
    if (!m_pThread)
        return true;
    COperation operation(*this);
    ::SetEvent(m_hStopEvent);
    HANDLE hThread = m_pThread->m_hThread;
    const ULONGLONG nStart = ::GetTickCount64();
    const ULONGLONG nReportAt = nStart + READFILE_STOP_REPORT_MS;
    bool bReported = false;
    for (;;)
    {
        DWORD dwWait = INFINITE;
        if (!bReported)
            dwWait = RemainingUntil(nReportAt);
        else if (dwBound != INFINITE)
            dwWait = RemainingUntil(nStart + dwBound);
        if (bReported && dwBound != INFINITE && dwWait == 0 && ::WaitForSingleObject(hThread, 0) != WAIT_OBJECT_0)
            return false;
        const DWORD dwResult = ::MsgWaitForMultipleObjects(1, &hThread, FALSE, dwWait, QS_SENDMESSAGE);
        if (dwResult == WAIT_OBJECT_0 + 1)
        {
            // The thread's pause at the end of the data is sent to the
            // windows of this thread: handle it, or both wait for ever.
            MSG msg;
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        if (dwResult == WAIT_TIMEOUT)
        {
            if (!bReported)
                AfxTrace(L"[ERROR] CFrameCtrl::Destroy_Thread()  ReadFile Thread Close  ");
            bReported = true;
            continue;
        }
        break;
    }
    delete m_pThread;
    m_pThread = nullptr;
    return true;
}

UINT __cdecl CFrameCtrl::ReadFile_ThreadProc(LPVOID pParam)
{
    static_cast<CFrameCtrl*>(pParam)->ReadFile_Thread();
    return 0;
}

void CFrameCtrl::ReadFile_Thread()
{
    std::unique_ptr<uint8_t[]> pBuffer(new (std::nothrow) uint8_t[MAX_FRAME_SIZE]);
    if (!pBuffer)
    {
        AfxTrace(L"[ERROR] CFrameCtrl::ReadFile_Thread()  no frame buffer\n");
        return;
    }
    FRAME_DESC frame = {};
    frame.pData = pBuffer.get();
    while (ReadFile_Turn(frame))
    {
    }
}

bool CFrameCtrl::ReadFile_Turn(FRAME_DESC& frame)
{
    const HANDLE events[2] = {m_hStopEvent, m_hRunEvent};
    if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
        return false;

    const int nMode = m_nMode.load();
    const int nSpeed = m_nSpeed.load();
    const uint32_t nSeekCount = m_nSeekCount.load();
    uint64_t nPosition = 0;
    bool bReport = false;
    bool bEnd = false;
    bool bWaiting = false;
    {
        CSingleLock turn(m_turnLock);
        if (nMode == PLAYMODE_PAUSE || !IsEngineMode(nMode))
        {
            nPosition = m_pReader->Get_Position();
            bReport = true;
        }
        else
        {
            if (m_bReadNext)
            {
                const bool bBackward = IsBackwardMode(nMode);
                const int nResult = bBackward ? m_pReader->Read_Prev(frame) : m_pReader->Read_Frame(frame);
                // Any failed read ends the reading: a reader that cannot read
                // on would otherwise be asked again at once, for ever.
                if (nResult != FILE_READ_OK)
                    bEnd = true;
                else if (!IsFrameHandedOn(nMode, nSpeed, frame.FrameType) || Is_SkippedAfterTurn(frame, bBackward))
                    return true;
                else
                {
                    m_bEnd.store(false);
                    nPosition = m_pReader->Get_Position();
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
    }

    // Callbacks and waits happen outside the turn lock: a callback may send
    // a message to the user-interface thread, which may be waiting for the
    // lock in a seek.
    const PFN_PLAY_POSITION pfnPosition = m_pfnPosition.load();
    if (bReport && pfnPosition && nSeekCount == m_nSeekCount.load())
    {
        const uint64_t nShown = ScalePositionDown(nPosition, m_scale);
        pfnPosition(m_pPositionContext.load(), static_cast<unsigned>(nShown), static_cast<unsigned>(nShown >> 32));
    }
    if (bEnd)
    {
        On_DataEnd(nMode);
        return ::WaitForSingleObject(m_hStopEvent, DATA_END_REST_MS) != WAIT_OBJECT_0;
    }
    if (bWaiting)
        return ::WaitForSingleObject(m_hStopEvent, RING_FULL_RETRY_MS) != WAIT_OBJECT_0;
    if (nMode == PLAYMODE_PAUSE)
        return ::WaitForSingleObject(m_hStopEvent, PAUSE_TURN_REST_MS) != WAIT_OBJECT_0;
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
    if (!Change_Mode(PLAYMODE_PAUSE, nullptr, PLAY_STATE_CHANGE, nModeRead))
        m_bEnd.store(false);
}
