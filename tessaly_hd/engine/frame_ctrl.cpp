// The engine's construction, its teardown in one written order, and what
// the windows ask of its channels and its sound.
#include "tessaly_hd/engine/frame_ctrl.h"

#include "afx/afx_output.h"
#include "tessaly_hd/engine/frame_ctrl_waits.h"

#include <algorithm>

using hd_engine::READFILE_SHUTDOWN_BOUND_MS;
using hd_engine::RemainingUntil;

namespace
{

// The sound output until a backup names its recorder: IMA ADPCM channels.
constexpr int HD_AUDIO_DEVICE_TYPE = 20;
constexpr int HD_AUDIO_DEVICE_CODE = 203;

} // namespace

CFrameCtrl::CFrameCtrl(IWaveDevice* pWaveDevice)
    : m_pLink(std::make_shared<CReadLink>()), m_hStopEvent(m_pLink->hStopEvent), m_hRunEvent(m_pLink->hRunEvent),
      m_turnLock(m_pLink->turnLock)
{
    if (!m_hStopEvent || !m_hRunEvent)
        AfxTrace(L"[ERROR] CFrameCtrl::Create_Event() ");

    m_pAudio = std::make_unique<CAudio>(pWaveDevice);
    m_pAudio->Init(HD_AUDIO_DEVICE_TYPE, HD_AUDIO_DEVICE_CODE);
    // The engine is made before any window: a box shown here would hold the
    // program before its main window exists, and a second copy waiting for
    // that window would lose its path. The window says it once it shows.
    m_bSoundFailed = !m_pAudio->Open();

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

const BK_FILE_INFO* CFrameCtrl::Get_FileInfo() const
{
    return m_pReader ? &m_pReader->Get_BkFileInfo() : nullptr;
}
