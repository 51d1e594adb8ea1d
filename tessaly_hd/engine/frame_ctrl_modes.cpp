// The play modes: a change of mode, the turn of the reading direction and
// the seek, on the user-interface thread (and the ReadFile thread's pause at
// the end of the data).
#include "tessaly_hd/engine/frame_ctrl.h"

#include "tessaly_hd/engine/frame_ctrl_waits.h"

#include <algorithm>

namespace
{

// A pause lets the decode threads finish the picture they are working on:
// each then waits for an event. One that is still busy after this (paced
// through what the rings hold at the end of the data) goes on by itself.
constexpr DWORD PAUSE_SETTLE_BOUND_MS = 100;

} // namespace

int CFrameCtrl::Set_PlayMode(int nMode, int* pSpeed, int nKind)
{
    if (!IsBackwardMode(nMode) && !IsForwardMode(nMode))
        return Change_Mode(nMode, pSpeed, nKind, -1, true);
    // A turn asked from a message handled inside another operation's wait
    // would restart the channels that operation is stopping, joining their
    // threads under its own join: it is refused, as a seek is. Inside a
    // seek's key-frame search the seek's own reading follows the new mode.
    if (m_nOperations > 0 && !m_bKeySearch && TurnsDirection(m_nLastReadMode.load(), nMode))
        return 0;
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
        AfxWaitServingSentMessages(nullptr, 1);
    }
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
        // handles the messages sent meanwhile (On_ScanWindow).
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
