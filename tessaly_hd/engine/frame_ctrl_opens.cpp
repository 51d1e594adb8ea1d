// Opening a backup, and the queue of opens asked while the engine is inside
// one of its own operations.
#include "tessaly_hd/engine/frame_ctrl.h"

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
    // Its first-record check scans on this thread: through a long stretch of
    // non-record data the window answers meanwhile, as through a seek.
    pCandidate->Set_ScanHook(On_ScanWindow, this);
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
