// The ring model's decode thread and its workers: frames from the frame ring
// into pictures in the picture ring, in the order they were read.
#include "orvend_viewer/engine/ring_playback.h"

#include "orvend_viewer/engine/frame_decode.h"
#include "orvend_viewer/engine/picture_target.h"
#include "orvend_viewer/engine/play_state.h"
#include "orvend_viewer/engine/ring_playback_shared.h"

#include <algorithm>
#include <cstring>

using ring_engine::CStageClock;
using ring_engine::DECODE_START_MS;
using ring_engine::RING_POLL_MS;

void CRingPlayback::RingDecodeThread()
{
    m_state.WaitStop(DECODE_START_MS);
    const bool bParallel = m_decodeWorkers.GetWorkerCount() > 0;
    while (m_state.m_bRun)
    {
        if (bParallel && !DecodeAloneInline())
        {
            bool bBlocked = false;
            bool bPublished = false;
            bool bSubmitted = false;
            {
                CStageClock clock(m_Stats.nDispatchUs);
                bPublished = PublishDecoded(bBlocked);
                bSubmitted = SubmitFrames();
            }
            if (bBlocked)
            {
                CStageClock clock(m_Stats.nDispatchFullUs);
                m_state.WaitStop(RING_POLL_MS);
            }
            else if (!bPublished && !bSubmitted)
            {
                CStageClock clock(m_Stats.nDispatchWaitUs);
                m_decodeWorkers.WaitForOldest(RING_POLL_MS);
            }
            continue;
        }
        if (bParallel)
            continue;
        RING_TICKET pictureTicket;
        RING_TICKET frameTicket;
        if (m_PictureRingIndices.IsFull() || !m_PictureRingIndices.BeginWrite(pictureTicket) ||
            !m_FrameRingIndices.BeginRead(frameTicket))
        {
            m_state.WaitStop(RING_POLL_MS);
            continue;
        }
        DecodeOne(frameTicket, pictureTicket);
    }
}

bool CRingPlayback::DecodeAloneInline()
{
    // A lone frame with nothing ahead of it (a step, the first frame after a
    // seek) is decoded here: handing it to a worker would only add two
    // thread switches before it is shown. A frame behind it goes to the
    // workers as usual.
    if (m_decodeWorkers.InFlight() != 0 || m_FrameRingIndices.GetCount() != 1 || m_PictureRingIndices.IsFull())
        return false;
    RING_TICKET pictureTicket;
    RING_TICKET frameTicket;
    if (!m_PictureRingIndices.BeginWrite(pictureTicket) || !m_FrameRingIndices.BeginRead(frameTicket))
        return false;
    ++m_Stats.nInlineDecodes;
    DecodeOne(frameTicket, pictureTicket);
    return true;
}

uint32_t CRingPlayback::PayloadOf(int nFrameSlot) const
{
    // The payload length comes from the file: never more than the read filled.
    const FRAME_INFO& frame = m_FrameRing[nFrameSlot];
    const uint32_t nRecord = m_nFrameRecordSize[nFrameSlot];
    const uint32_t nRead = nRecord > FILE_HEADER_SIZE ? nRecord - FILE_HEADER_SIZE : 0;
    return std::min<uint32_t>(static_cast<uint32_t>(std::max(0, frame.nPayloadLength)), nRead);
}

void CRingPlayback::TakeFrameFields(const FRAME_INFO& frame, PICTURE_INFO& picture)
{
    picture.nTime = frame.nTime;
    picture.nPosition = frame.nHeaderOffset;
    picture.nFrameType = frame.nFrameType;
    picture.bFilled = frame.bFilled;
    picture.nChannel = frame.nChannel;
    picture.fFramesPerSecond = frame.fFramesPerSecond;
}

void CRingPlayback::PassAudio(const uint8_t* pRecord, uint32_t nPayload, PICTURE_INFO& picture) const
{
    // Sound passes through with its header, cut to what the slot holds.
    const uint32_t nCopy = std::min(nPayload + FILE_HEADER_SIZE, m_nPictureBufferSize);
    std::memcpy(picture.pPixels, pRecord, nCopy);
    picture.nAudioLength = static_cast<int32_t>(nCopy > FILE_HEADER_SIZE ? nCopy - FILE_HEADER_SIZE : 0);
}

bool CRingPlayback::DecodesVideoOf(const FRAME_INFO& frame) const
{
    return IsChannelInRange(frame.nChannel) && !(m_state.m_bSingleView && frame.nChannel != m_state.m_nSingleChannel);
}

const uint8_t* CRingPlayback::DecodeChannelFrame(const uint8_t* pBuffer, int nPayload, int nChannel,
                                                 PICTURE_INFO& picture, int32_t nShownWidth, int32_t nShownHeight,
                                                 const uint32_t* pGeneration)
{
    if (!m_pFrameDecode || !IsChannelInRange(nChannel))
        return nullptr;
    CSingleLock lock(m_ChannelLock[nChannel]);
    // A frame from before a ring reset is not decoded: the channels may
    // have been sent back to their key frames, and it would start a
    // channel on a picture from the old position.
    if (pGeneration && m_FrameRingIndices.GetGeneration() != *pGeneration)
        return nullptr;
    return m_pFrameDecode->Decode(pBuffer, nPayload, nChannel, picture, nShownWidth, nShownHeight);
}

void CRingPlayback::DecodeOne(const RING_TICKET& frameTicket, const RING_TICKET& pictureTicket)
{
    const FRAME_INFO& frame = m_FrameRing[frameTicket.nIndex];
    PICTURE_INFO& picture = m_PictureRing[pictureTicket.nIndex];
    TakeFrameFields(frame, picture);
    const uint32_t nPayload = PayloadOf(frameTicket.nIndex);

    bool bPublish = false;
    if (frame.nFrameType >= FRAME_TYPE_AUDIO)
    {
        PassAudio(frame.pBuffer, nPayload, picture);
        bPublish = true;
    }
    else if (DecodesVideoOf(frame))
    {
        // Made at the size the display shows the channel at, where it asks.
        int32_t nShownWidth = 0;
        int32_t nShownHeight = 0;
        if (!m_pDraw->GetShownSize(frame.nChannel, nShownWidth, nShownHeight))
            nShownWidth = nShownHeight = 0;
        CSingleLock lock(m_DecodeLock);
        bPublish = DecodeChannelFrame(frame.pBuffer, static_cast<int>(nPayload), frame.nChannel, picture, nShownWidth,
                                      nShownHeight, &frameTicket.nGeneration) != nullptr;
    }
    // Published before the frame is let go, so one of the two rings always
    // shows the work in flight: the end of the data waits for both.
    if (bPublish)
        m_PictureRingIndices.Publish(pictureTicket);
    m_FrameRingIndices.EndRead(frameTicket);
}

bool CRingPlayback::DecodeJob(DECODE_JOB& job)
{
    CStageClock clock(m_Stats.nWorkerBusyUs);
    return DecodeChannelFrame(job.pRecord.get(), job.nPayloadLength, job.nChannel, job.picture, job.nShownWidth,
                              job.nShownHeight, &job.nGeneration) != nullptr;
}

bool CRingPlayback::SubmitFrames()
{
    bool bMoved = false;
    DECODE_JOB* pJob = nullptr;
    RING_TICKET frameTicket;
    while ((pJob = m_decodeWorkers.FreeJob()) != nullptr && m_FrameRingIndices.BeginRead(frameTicket))
    {
        const FRAME_INFO& frame = m_FrameRing[frameTicket.nIndex];
        const uint32_t nPayload = PayloadOf(frameTicket.nIndex);
        const uint32_t nRecord = m_nFrameRecordSize[frameTicket.nIndex];
        const bool bSound = frame.nFrameType >= FRAME_TYPE_AUDIO;
        const bool bDecode = !bSound && DecodesVideoOf(frame);
        // A frame of a channel not shown, or one whose record finds no
        // memory, is passed over.
        if (!(bSound || bDecode) || !pJob->ReserveRecord(nRecord))
        {
            m_FrameRingIndices.EndRead(frameTicket);
            bMoved = true;
            continue;
        }
        // A frame to decode waits in its ring while no pixel buffer is free.
        if (bDecode && !m_decodeWorkers.TakeBuffer(*pJob))
        {
            ++m_Stats.nBufferWaits;
            m_FrameRingIndices.CancelRead();
            break;
        }
        // The frame is copied: its slot goes back to the reader at once, and
        // the worker decodes while the ring fills again.
        std::memcpy(pJob->pRecord.get(), frame.pBuffer, nRecord);
        TakeFrameFields(frame, pJob->picture);
        pJob->nChannel = frame.nChannel;
        pJob->nGeneration = frameTicket.nGeneration;
        pJob->nPayloadLength = static_cast<int>(nPayload);
        pJob->bSound = bSound;
        // Sound takes its place in the order and needs no worker.
        pJob->bPicture = bSound;
        if (bDecode)
        {
            if (!m_pDraw->GetShownSize(frame.nChannel, pJob->nShownWidth, pJob->nShownHeight))
                pJob->nShownWidth = pJob->nShownHeight = 0;
            ++m_Stats.nWorkerJobs;
        }
        m_decodeWorkers.Submit(bDecode);
        // Counted in flight (Submit) before the frame leaves its ring.
        m_FrameRingIndices.EndRead(frameTicket);
        bMoved = true;
    }
    return bMoved;
}

bool CRingPlayback::PublishDecoded(bool& bBlocked)
{
    bBlocked = false;
    bool bMoved = false;
    while (DECODE_JOB* pJob = m_decodeWorkers.OldestDone())
    {
        // A job from before a ring reset is dropped; so is one whose reset
        // comes while it is put in the slot (the publish then fails).
        if (pJob->bPicture && m_FrameRingIndices.GetGeneration() == pJob->nGeneration)
        {
            RING_TICKET ticket;
            if (m_PictureRingIndices.IsFull() || !m_PictureRingIndices.BeginWrite(ticket))
            {
                bBlocked = true;
                break;
            }
            if (m_FrameRingIndices.GetGeneration() == pJob->nGeneration)
            {
                {
                    CSingleLock lock(m_DecodeLock);
                    if (pJob->bSound)
                        CopySound(*pJob, m_PictureRing[ticket.nIndex]);
                    else
                        TradePicture(*pJob, m_PictureRing[ticket.nIndex]);
                }
                m_PictureRingIndices.Publish(ticket);
            }
        }
        // Retired only after its picture is published: one of the rings or
        // the flight always shows the work in hand.
        m_decodeWorkers.Retire();
        bMoved = true;
    }
    return bMoved;
}

void CRingPlayback::TradePicture(DECODE_JOB& job, PICTURE_INFO& slot)
{
    uint8_t* pSlotPixels = slot.pPixels;
    slot = job.picture;
    job.picture.pPixels = pSlotPixels;
}

void CRingPlayback::CopySound(const DECODE_JOB& job, PICTURE_INFO& slot) const
{
    uint8_t* pSlotPixels = slot.pPixels;
    slot = job.picture;
    slot.pPixels = pSlotPixels;
    PassAudio(job.pRecord.get(), static_cast<uint32_t>(job.nPayloadLength), slot);
}
