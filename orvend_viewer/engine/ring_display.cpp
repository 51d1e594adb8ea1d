// The ring model's display thread: the pictures paced, drawn and their sound
// written, the end of the data, and the measurement of the delay per picture.
#include "orvend_viewer/engine/ring_playback.h"

#include "orvend_viewer/engine/audio_output.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/picture_target.h"
#include "orvend_viewer/engine/play_end_message.h"
#include "orvend_viewer/engine/play_state.h"
#include "orvend_viewer/engine/ring_pacing.h"
#include "orvend_viewer/engine/ring_playback_shared.h"

#include <algorithm>

using ring_engine::CStageClock;
using ring_engine::DISPLAY_PAUSE_MS;
using ring_engine::DISPLAY_START_MS;
using ring_engine::PACE_SLICE_US;
using ring_engine::RING_POLL_MS;

bool CRingPlayback::PaceDelay(uint32_t nMicroseconds)
{
    const uint32_t nGeneration = m_PictureRingIndices.GetGeneration();
    while (nMicroseconds > 0)
    {
        if (!m_state.m_bRun || g_PlayState != PLAYSTATE_PLAY || m_PictureRingIndices.GetGeneration() != nGeneration)
            return false;
        const uint32_t nSlice = std::min(nMicroseconds, PACE_SLICE_US);
        m_SockDelay.Delay(nSlice);
        nMicroseconds -= nSlice;
    }
    return true;
}

bool CRingPlayback::EndOfPlayback(int32_t nState)
{
    // Reading backward meets the start, never the end.
    if (IsBackwardState(nState))
        return false;
    // In this order: once the reader has reported the end, every frame it
    // read is in the frame ring or has left it; a frame leaves only after its
    // picture is in the picture ring.
    if (!m_state.m_bEndOfData || !PipelineEmpty())
        return false;
    int32_t nExpected = nState;
    if (!g_PlayState.compare_exchange_strong(nExpected, PLAYSTATE_PAUSE))
        return false;
    // The seek clears m_bEndOfData: one end, one message.
    m_state.SeekReader(m_pFrameCtrl, m_pFrameCtrl->m_nDataStart);
    if (m_hNotifyWnd)
        ::PostMessageW(m_hNotifyWnd, WM_PLAY_END, m_nOpenTag, 0);
    return true;
}

bool CRingPlayback::WriteAudioIf(const PICTURE_INFO& picture)
{
    const bool bWrite =
        RingAudioAllowed(m_pDraw->IsSingleView() != 0, m_pDraw->GetSingleChannel(), picture.nChannel,
                         m_state.m_bSound != 0, m_state.m_bAudioAllowed != 0, g_PlayState, m_state.m_nSpeed);
    if (bWrite && m_pAudio)
        m_pAudio->Write(picture.pPixels, picture.nChannel, picture.nAudioLength);
    return bWrite;
}

void CRingPlayback::DisplayThread()
{
    RING_TIMING timing = InitialRingTiming(g_FrameDelay);
    PACE_CLOCK paceClock;
    int nToggle = 0;
    const int nDeviceType = m_state.m_nDeviceType;
    m_state.m_bRestartTiming = 1;
    m_state.m_nSpeed = RING_SPEED_FULL;
    m_state.WaitStop(DISPLAY_START_MS);
    m_state.m_bAudioAllowed = 1;

    while (m_state.m_bRun)
    {
        ++m_Stats.nDisplayPasses;
        AdjustForSingleView(timing, m_state.m_bSingleView != 0, nDeviceType);
        g_FrameDelay = timing.nFrameDelay;

        const int32_t nState = g_PlayState;
        const int32_t nSpeed = m_state.m_nSpeed;
        bool bDrop = false;
        switch (RingDisplayAction(nState))
        {
        case RING_DISPLAY_PACE:
        {
            const RING_DELAY delay =
                RingPlayDelay(timing.nFrameDelay, m_pAudio ? m_pAudio->GetDriftCorrection() : 0, nSpeed);
            if (delay.bToggleFlips)
                nToggle ^= 1;
            bDrop = RingDropsPicture(nSpeed, delay.bToggleFlips, nToggle);
            if (!m_state.m_bUnpaced && !PaceDelay(RingPaceWait(paceClock, PaceNowUs(), delay.nMicroseconds)))
                RestartPaceClock(paceClock);
            break;
        }
        case RING_DISPLAY_UNPACED:
        case RING_DISPLAY_STEP:
            m_state.m_bRestartTiming = 1;
            RestartPaceClock(paceClock);
            break;
        case RING_DISPLAY_IDLE:
            RestartPaceClock(paceClock);
            ++m_Stats.nDisplayIdlePasses;
            m_state.WaitStop(DISPLAY_PAUSE_MS);
            continue;
        default:
            break;
        }

        RING_TICKET ticket;
        if (!m_PictureRingIndices.BeginRead(ticket))
        {
            CStageClock clock(m_Stats.nDisplayEmptyUs);
            m_state.WaitStop(RING_POLL_MS);
            if (!DrainedHalt())
                EndOfPlayback(nState);
            continue;
        }

        PICTURE_INFO& picture = m_PictureRing[ticket.nIndex];
        m_state.m_nCurrentTime = picture.nTime;
        int64_t nPassPosition = picture.nPosition;
        if (picture.nFrameType < FRAME_TYPE_AUDIO)
        {
            if (bDrop)
            {
                m_PictureRingIndices.EndRead(ticket);
                continue;
            }
            {
                CStageClock clock(m_Stats.nDisplayDrawUs);
                m_pDraw->Draw(&picture);
            }
            m_state.m_nLastVideoPos = picture.nPosition;
            NoteDrawnPicture(timing, static_cast<uint32_t>(picture.nTime), picture.nChannel, picture.fFramesPerSecond);
            // A step ends once it has shown its picture, before the picture
            // leaves the ring: the reader reads a step's next frame only
            // then. A picture from before a ring reset ends no step.
            if (IsStepState(nState) && ticket.nGeneration == m_PictureRingIndices.GetGeneration())
                PauseFrom(nState);
            m_PictureRingIndices.EndRead(ticket);
            nPassPosition = TakeFollowingAudio(true, nPassPosition);
        }
        else
        {
            const bool bWrite = WriteAudioIf(picture);
            m_PictureRingIndices.EndRead(ticket);
            nPassPosition = TakeFollowingAudio(bWrite, nPassPosition);
        }
        m_state.m_nCurrentPos = nPassPosition;

        if (nState == PLAYSTATE_PLAY)
        {
            bool bRestart = m_state.m_bRestartTiming.exchange(0) != 0;
            MeasureRingRate(timing, bRestart, m_bSingleChannelBackup, m_state.m_bSingleView != 0, nDeviceType);
            g_FrameDelay = timing.nFrameDelay;
        }
        m_Stats.nPaceDueUs = paceClock.nDueUs;
        m_Stats.nClockSecond = timing.nCurrentSecond;
        m_Stats.nMeasurePhase = timing.nPhase;
    }
}

int64_t CRingPlayback::TakeFollowingAudio(bool bWriteEach, int64_t nPassPosition)
{
    RING_TICKET ticket;
    while (m_PictureRingIndices.BeginRead(ticket))
    {
        const PICTURE_INFO& picture = m_PictureRing[ticket.nIndex];
        if (picture.nFrameType != FRAME_TYPE_AUDIO)
        {
            m_PictureRingIndices.CancelRead();
            break;
        }
        // A run passed over unwritten keeps the position of its first picture.
        if (bWriteEach)
        {
            m_state.m_nCurrentTime = picture.nTime;
            WriteAudioIf(picture);
            nPassPosition = picture.nPosition;
        }
        m_PictureRingIndices.EndRead(ticket);
    }
    return nPassPosition;
}
