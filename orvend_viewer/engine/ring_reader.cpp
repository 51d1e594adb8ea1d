// The ring model's reader thread: frames from the backup into the frame ring,
// as the play state says.
#include "orvend_viewer/engine/ring_playback.h"

#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/frame_decode.h"
#include "orvend_viewer/engine/play_state.h"
#include "orvend_viewer/engine/ring_playback_shared.h"

using ring_engine::CStageClock;
using ring_engine::READER_PAUSE_MS;
using ring_engine::RING_POLL_MS;

void CRingPlayback::RingReadThread()
{
    m_state.SeekReader(m_pFrameCtrl, m_pFrameCtrl->m_nDataStart);
    m_bReadBackward = false;
    while (m_state.m_bRun)
    {
        ++m_Stats.nReaderPasses;
        const int32_t nState = g_PlayState;
        const RING_READ_ACTION action = RingReadAction(nState);
        if (action == RING_READ_IDLE)
        {
            ++m_Stats.nReaderIdlePasses;
            m_state.WaitStop(READER_PAUSE_MS);
            continue;
        }
        const bool bBackward = action == RING_READ_PREV_KEY || action == RING_READ_BACK_GROUP;
        if (m_bReadBackward && !bBackward && !TurnForward())
            continue;
        m_bReadBackward = bBackward;
        if (m_FrameRingIndices.IsFull())
        {
            CStageClock clock(m_Stats.nReadFullUs);
            m_state.WaitStop(RING_POLL_MS);
            continue;
        }
        switch (action)
        {
        case RING_READ_NEXT_KEY:
            ReadForward(nState, true);
            break;
        case RING_READ_PREV_KEY:
            ReadPrevKey(nState);
            break;
        case RING_READ_STEP:
            ReadStep(nState);
            break;
        case RING_READ_BACK_GROUP:
            ReadBackGroup(nState);
            break;
        default:
            ReadForward(nState, false);
            break;
        }
    }
}

template <typename READ> int CRingPlayback::ReadInto(const RING_TICKET& ticket, READ read)
{
    FRAME_INFO& slot = m_FrameRing[ticket.nIndex];
    CStageClock clock(m_Stats.nReadUs);
    CSingleLock lock(m_state.m_ReaderLock);
    if (m_FrameRingIndices.GetGeneration() != ticket.nGeneration)
        return READ_STALE;
    const int nResult = read(slot);
    m_nFrameRecordSize[ticket.nIndex] = nResult == FRAME_READ_OK ? m_pFrameCtrl->m_nLastRecordSize : 0;
    // A reader that read a frame no longer stands at the end.
    if (nResult == FRAME_READ_OK)
        m_state.m_bEndOfData = 0;
    return nResult;
}

template <typename READ> bool CRingPlayback::ReadOrHalt(RING_TICKET& ticket, int32_t nState, READ read)
{
    if (!m_FrameRingIndices.BeginWrite(ticket))
    {
        m_state.WaitStop(RING_POLL_MS);
        return false;
    }
    const int nResult = ReadInto(ticket, read);
    if (nResult != FRAME_READ_OK && nResult != READ_STALE)
        HaltAt(nState);
    return nResult == FRAME_READ_OK;
}

bool CRingPlayback::PublishFrame(const RING_TICKET& ticket)
{
    for (;;)
    {
        const RING_PUBLISH result = m_FrameRingIndices.Publish(ticket);
        if (result == RING_STALE)
            ++m_Stats.nStaleFrames;
        if (result != RING_FULL)
            return result == RING_PUBLISHED;
        if (!m_state.m_bRun)
            return false;
        ++m_Stats.nGroupFullWaits;
        m_state.WaitStop(RING_POLL_MS);
    }
}

bool CRingPlayback::NextFrameSlot(RING_TICKET& ticket)
{
    const uint32_t nGeneration = ticket.nGeneration;
    for (;;)
    {
        RING_TICKET next;
        if (m_FrameRingIndices.BeginWrite(next))
        {
            if (next.nGeneration != nGeneration)
                return false;
            ticket = next;
            return true;
        }
        if (!m_state.m_bRun || m_FrameRingIndices.GetGeneration() != nGeneration)
            return false;
        m_state.WaitStop(RING_POLL_MS);
    }
}

void CRingPlayback::ReadForward(int32_t /*nState*/, bool bKeyFrames)
{
    RING_TICKET ticket;
    if (!m_FrameRingIndices.BeginWrite(ticket))
    {
        m_state.WaitStop(RING_POLL_MS);
        return;
    }
    const int nResult = ReadInto(ticket,
                                 [&](FRAME_INFO& frame)
                                 {
                                     const int nRead = bKeyFrames ? m_pFrameCtrl->ReadNextKeyFrame(frame)
                                                                  : m_pFrameCtrl->ReadNextFrame(frame);
                                     // Under the reader lock, so no seek falls between the failed read
                                     // and the flag: the flag means the reader stands at the end now.
                                     if (nRead != FRAME_READ_OK)
                                         m_state.m_bEndOfData = 1;
                                     return nRead;
                                 });
    if (nResult != FRAME_READ_OK)
    {
        m_state.WaitStop(RING_POLL_MS);
        return;
    }
    m_FrameRing[ticket.nIndex].bFilled = 1;
    PublishFrame(ticket);
}

bool CRingPlayback::StepInFlight(int32_t nState)
{
    // In this order: a frame leaves the frame ring only after its picture is
    // in the picture ring, and the display pauses before it lets a step's
    // picture leave that ring, so a reader that finds both empty sees the pause.
    const bool bDone = PipelineEmpty() && g_PlayState == nState;
    if (!bDone)
        m_state.WaitStop(RING_POLL_MS);
    return !bDone;
}

bool CRingPlayback::WaitsForKeyFrame(int nChannel)
{
    if (!m_pFrameDecode || !IsChannelInRange(nChannel))
        return false;
    CSingleLock lock(m_ChannelLock[nChannel]);
    return m_pFrameDecode->m_bWaitKeyFrame[nChannel] != 0;
}

bool CRingPlayback::TurnForward()
{
    // The decoders hold the references the backward groups left; a frame read
    // forward after them would be decoded on those and show a broken picture
    // until its channel's next key frame.
    if (!FramesDecoded())
    {
        m_state.WaitStop(RING_POLL_MS);
        return false;
    }
    SetWaitKeyFrames();
    return true;
}

void CRingPlayback::ReadStep(int32_t nState)
{
    // One frame per press: frames read ahead would wait in the rings past
    // the step, and the decoders would again run ahead of the screen.
    if (StepInFlight(nState))
        return;
    // After a failed read the slot holds a stale or half-read frame: nothing
    // is published, the step ends in pause.
    RING_TICKET ticket;
    bool bOnScreen = false;
    if (!ReadOrHalt(ticket, nState,
                    [&](FRAME_INFO& frame)
                    {
                        const int nRead = m_pFrameCtrl->ReadNextFrame(frame);
                        // The picture on screen is where the step goes on from.
                        bOnScreen = nRead == FRAME_READ_OK && frame.nHeaderOffset <= m_nStepFrom;
                        m_nStepFrom = NO_STEP_FROM;
                        return nRead;
                    }))
        return;
    FRAME_INFO& frame = m_FrameRing[ticket.nIndex];
    if (bOnScreen || frame.nFrameType >= FRAME_TYPE_AUDIO)
        return; // a step shows pictures: sound is passed over
    const bool bShown = !(m_state.m_bSingleView && frame.nChannel != m_state.m_nSingleChannel);
    if (frame.nFrameType != FRAME_TYPE_I && bShown && WaitsForKeyFrame(frame.nChannel))
    {
        const uint64_t nAfter = static_cast<uint64_t>(frame.nHeaderOffset) + m_nFrameRecordSize[ticket.nIndex];
        // A channel without a key frame before this one cannot show it: the
        // next press goes on after it.
        if (!PublishFromKeyFrame(ticket, nState))
            m_state.SeekReader(m_pFrameCtrl, nAfter);
        return;
    }
    frame.bFilled = 1;
    PublishFrame(ticket);
}

void CRingPlayback::ReadPrevKey(int32_t nState)
{
    RING_TICKET ticket;
    if (!ReadOrHalt(ticket, nState, [&](FRAME_INFO& frame) { return m_pFrameCtrl->ReadPrevKeyFrame(frame); }))
        return;
    m_FrameRing[ticket.nIndex].bFilled = 1;
    PublishFrame(ticket);
}

void CRingPlayback::ReadBackGroup(int32_t nState)
{
    // One frame further back per pass. Its picture needs every frame of its
    // channel from the key frame before it: those are published unfilled
    // (decoded, never shown), in file order, and the frame itself filled.
    if (IsStepState(nState) && StepInFlight(nState))
        return;
    RING_TICKET ticket;
    if (!ReadOrHalt(ticket, nState, [&](FRAME_INFO& frame) { return m_pFrameCtrl->ReadPrevFrame(frame); }))
        return;
    if (m_FrameRing[ticket.nIndex].nFrameType >= FRAME_TYPE_AUDIO)
        return;
    if (!PublishFromKeyFrame(ticket, nState))
        HaltAt(nState);
}

bool CRingPlayback::PublishFromKeyFrame(RING_TICKET ticket, int32_t nState)
{
    const int32_t nChannel = m_FrameRing[ticket.nIndex].nChannel;
    int nGroup = 0;
    for (;;)
    {
        // A walk that meets the start of the data found no key frame: nothing
        // of it can be decoded, so nothing is published. After a ring reset
        // there is nothing left to publish.
        const int nResult =
            ReadInto(ticket, [&](FRAME_INFO& frame) { return m_pFrameCtrl->ReadPrevChannelFrame(frame, nChannel); });
        if (nResult == READ_STALE)
            return true;
        if (nResult != FRAME_READ_OK)
            return false;
        ++nGroup;
        if (m_FrameRing[ticket.nIndex].nFrameType == FRAME_TYPE_I)
            break;
        if (!m_state.m_bRun || m_FrameRingIndices.GetGeneration() != ticket.nGeneration)
            return true;
    }

    for (int i = 0; i < nGroup; ++i)
    {
        m_FrameRing[ticket.nIndex].bFilled = 0;
        if (!PublishFrame(ticket) || !NextFrameSlot(ticket))
            return true;
        const int nResult =
            ReadInto(ticket, [&](FRAME_INFO& frame) { return m_pFrameCtrl->ReadNextChannelFrame(frame, nChannel); });
        if (nResult == READ_STALE)
            return true;
        if (nResult != FRAME_READ_OK)
        {
            HaltAt(nState);
            return true;
        }
    }
    m_FrameRing[ticket.nIndex].bFilled = 1;
    PublishFrame(ticket);
    return true;
}
