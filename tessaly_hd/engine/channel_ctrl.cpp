#include "tessaly_hd/engine/channel_ctrl.h"

#include "afx/afx_joinable_thread.h"
#include "afx/afx_output.h"
#include "tessaly_hd/engine/audio.h"
#include "tessaly_hd/engine/channel_owner.h"
#include "tessaly_hd/engine/console_log.h"
#include "tessaly_hd/engine/h264_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr int YUYV_BYTES_PER_PIXEL = 2;
// The turns' own short waits: after a frame event in a step mode or a step
// already shown, and after finding the ring empty.
constexpr uint32_t STEP_TURN_WAIT_MS = 10;
constexpr uint32_t EMPTY_RING_WAIT_MS = 15;
// A sleep is taken in pieces of at most this much, looking for a stop between
// them: a stop that comes just before a sleep starts would otherwise wait for
// the whole sleep, which after a jump in the time stamps may be seconds.
constexpr uint32_t SLEEP_PIECE_MS = 100;

void* ZeroedAlloc(size_t nSize)
{
    return std::calloc(1, nSize);
}

} // namespace

CChannelCtrl::CChannelCtrl(IChannelOwner* pOwner, PFN_CHANNEL_ALLOC pfnAlloc) : m_pOwner(pOwner)
{
    m_Picture.FrameType = FRAME_TYPE_I;
    m_Picture.BytesPerPixel = YUYV_BYTES_PER_PIXEL;
    if (!Allocate(pfnAlloc ? pfnAlloc : ZeroedAlloc))
        return;
    m_pDecoder = std::make_unique<CH264Decoder>();
    m_pDecoder->Init(CHANNEL_DEFAULT_WIDTH, CHANNEL_DEFAULT_HEIGHT, PACKED_YUYV422, false);
    // Without its events the decode thread could not wait for anything.
    if (!Create_Event())
        return;
    m_bUsable = StartThread();
}

CChannelCtrl::~CChannelCtrl()
{
    // Owners that cannot wait call Stop_Thread first and keep a channel whose
    // thread is late; here the thread must have ended before anything goes.
    // One still held after the bound (counted as left) would use what goes
    // next: the process ends instead, as for every thread left running.
    if (!Stop_Thread(CHANNEL_STOP_REPORT_MS))
    {
        AfxEndProcessIfThreadsLeft(L"CChannelCtrl::~CChannelCtrl()");
        // It ended in between: its object is taken at once.
        Stop_Thread(0);
    }
    for (HANDLE* phEvent : {&m_hStopEvent, &m_hFrameEvent, &m_hStepEvent})
    {
        if (*phEvent)
            ::CloseHandle(*phEvent);
        *phEvent = nullptr;
    }
    std::free(m_Picture.pPixels);
    m_Picture.pPixels = nullptr;
    for (uint32_t i = 0; i < m_Queue.Get_Count(); ++i)
    {
        FRAME_DESC* pRecord = static_cast<FRAME_DESC*>(m_Queue.Get_Record(i));
        std::free(pRecord->pData);
        pRecord->pData = nullptr;
    }
    m_Queue.Free();
    m_pDecoder.reset();
}

bool CChannelCtrl::Allocate(PFN_CHANNEL_ALLOC pfnAlloc)
{
    if (m_Queue.Alloc(CHANNEL_QUEUE_SLOTS, sizeof(FRAME_DESC), pfnAlloc) != FRAME_QUEUE_OK)
        return false;
    for (uint32_t i = 0; i < m_Queue.Get_Count(); ++i)
    {
        FRAME_DESC* pRecord = static_cast<FRAME_DESC*>(m_Queue.Get_Record(i));
        pRecord->pData = static_cast<uint8_t*>(pfnAlloc(MAX_FRAME_SIZE));
        if (pRecord->pData)
            continue;
        for (uint32_t j = 0; j < i; ++j)
            std::free(static_cast<FRAME_DESC*>(m_Queue.Get_Record(j))->pData);
        m_Queue.Free();
        return false;
    }
    return true;
}

int CChannelCtrl::Create_Event()
{
    for (HANDLE* phEvent : {&m_hStopEvent, &m_hFrameEvent, &m_hStepEvent})
    {
        if (!*phEvent)
            *phEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!*phEvent)
        {
            AfxOutputDebugString(L"[ERROR] CChannelCtrl::Create_Event() ");
            return 0;
        }
    }
    return 1;
}

bool CChannelCtrl::StartThread()
{
    m_bStopping = false;
    ::ResetEvent(m_hStopEvent);
    // The steps asked before the thread starts are behind it (a restart
    // empties the ring they were asked for); one asked from here on, even
    // before the thread runs, is its own.
    m_nStepsAtStart = m_nStepsAsked.load();
    m_pThread = AfxBeginJoinableThread(Decode_ThreadProc, this);
    if (!m_pThread)
        return false;
    ++m_nThreadStarts;
    return true;
}

void CChannelCtrl::Ask_Stop()
{
    if (!m_pThread)
        return;
    m_bStopping = true;
    m_Delay.Wake();
    ::SetEvent(m_hStopEvent);
}

bool CChannelCtrl::Stop_Thread(DWORD dwBound)
{
    if (!m_pThread)
        return true;
    Ask_Stop();
    // A tile drawing on the decode thread may be waiting for this thread's
    // window: the join handles what it sends meanwhile.
    if (!AfxEndJoinableThread(m_pThread, dwBound, L"CChannelCtrl decode thread"))
    {
        // Held in a draw (a tile waiting on the window system, say): it ends
        // at its next look at the stop event, which stays set.
        AfxOutputDebugString(L"[ERROR] CFrameCtrl::Destroy_Thread()  Frame Division Close  ");
        return false;
    }
    return true;
}

int CChannelCtrl::Restart_Thread(int bShowIdle, DWORD dwStopBound)
{
    if (!m_bUsable)
        return 1;
    // The ring, the decoder and the picture stay the late thread's until it
    // has ended; the caller goes on without this channel meanwhile.
    if (!Stop_Thread(dwStopBound))
        return 1;
    if (bShowIdle == 1)
    {
        CSingleLock pictureLock(m_PictureLock);
        CallDraw(nullptr);
    }
    m_Queue.Reset();
    m_bResync = 1;
    m_bHide = false;
    if (bShowIdle == 1)
        m_bHasShown = false;
    {
        CSingleLock decoderLock(m_DecoderLock);
        m_pDecoder->ReInit(CHANNEL_DEFAULT_WIDTH, CHANNEL_DEFAULT_HEIGHT);
    }
    m_Pacer.Reset();
    if (!StartThread())
        m_bUsable = false;
    return 1;
}

void CChannelCtrl::Set_Window(void* pWindow)
{
    m_pWindow = pWindow;
}

void CChannelCtrl::Set_FullSize(int bFullSize)
{
    bFullSize = bFullSize ? 1 : 0;
    if (m_bFullSize.exchange(bFullSize) == bFullSize)
        return;
    // A late decode thread may still hold the picture lock in its draw.
    if (!bFullSize || m_nMode.load() != PLAYMODE_PAUSE || !m_bUsable || m_bStopping.load())
        return;
    CSingleLock decoderLock(m_DecoderLock);
    CH264Decoder& decoder = *m_pDecoder;
    if (decoder.GetConverterBuilds() == 0 || !decoder.m_pOutput)
        return;
    int nWidth = 0;
    int nHeight = 0;
    FullSizeOf(decoder.GetPictureWidth(), decoder.GetPictureHeight(), nWidth, nHeight);
    if (decoder.m_nOutputWidth == nWidth && decoder.m_nOutputHeight == nHeight)
        return;
    if (!decoder.Scale(nWidth, nHeight))
        return;
    CSingleLock pictureLock(m_PictureLock);
    if (CopyToPicture(decoder.m_nOutputWidth, decoder.m_nOutputHeight))
        CallDraw(&m_Picture);
}

int CChannelCtrl::Check_Skip(const FRAME_DESC& frame, int& nFill) const
{
    if (!m_pOwner)
        return 0;
    return CheckSkip(m_pOwner->Get_DeviceCode(), m_pOwner->Get_LowSpec(), m_bVisible.load(), frame.FrameType,
                     frame.FrameRate, m_nSpeed.load(), nFill);
}

void CChannelCtrl::Wait_FrameTime(uint64_t nTimeMs)
{
    const uint64_t nSleep = m_Pacer.Next(nTimeMs, ::GetTickCount64(), m_nSpeed.load());
    if (nSleep > 0)
        Pause(static_cast<uint32_t>(std::min<uint64_t>(nSleep, UINT32_MAX)));
}

void CChannelCtrl::Pause(uint32_t nMilliseconds)
{
    while (nMilliseconds > 0 && !m_bStopping.load())
    {
        const uint32_t nPiece = std::min(nMilliseconds, SLEEP_PIECE_MS);
        m_Delay.DelayMilliseconds(nPiece);
        nMilliseconds -= nPiece;
    }
}

int CChannelCtrl::Put_Frame(const FRAME_DESC& frame)
{
    // A channel whose stopped thread is late takes nothing: a full ring
    // would hold the ReadFile thread, and every other channel, on one frame.
    if (!m_bUsable || frame.Channel >= HD_MAX_CHANNELS || !frame.pData || m_bStopping.load())
        return CHANNEL_PUT_DROPPED;
    FRAME_DESC* pSlot = static_cast<FRAME_DESC*>(m_Queue.Get_WriteRecord());
    if (!pSlot)
    {
        Set_FrameEvent();
        return CHANNEL_PUT_FULL;
    }
    const uint32_t nLength = std::min(frame.DataLength, MAX_FRAME_SIZE);
    // The block stays zero beyond the payload in use: only what the previous
    // frame left there is cleared, not the whole block.
    if (pSlot->DataLength > nLength)
        std::memset(pSlot->pData + nLength, 0, std::min(pSlot->DataLength, MAX_FRAME_SIZE) - nLength);
    std::memcpy(pSlot->pData, frame.pData, nLength);
    uint8_t* const pData = pSlot->pData;
    *pSlot = frame;
    pSlot->pData = pData;
    pSlot->DataLength = nLength;
    m_Queue.Put();
    Set_FrameEvent();
    return CHANNEL_PUT_DONE;
}

void CChannelCtrl::Set_FrameEvent()
{
    if (m_hFrameEvent)
        ::SetEvent(m_hFrameEvent);
}

void CChannelCtrl::Reset_FrameEvent()
{
    if (m_hFrameEvent)
        ::ResetEvent(m_hFrameEvent);
}

void CChannelCtrl::Set_StepEvent()
{
    if (!m_hStepEvent)
        return;
    ++m_nStepsAsked;
    ::SetEvent(m_hStepEvent);
}

bool CChannelCtrl::Get_ShownOffset(uint32_t& nOffset) const
{
    nOffset = m_nShownOffset.load();
    return m_bHasShown.load();
}

void CChannelCtrl::Hide_Through(uint32_t nOffset)
{
    m_nHideThrough = nOffset;
    m_bHide = true;
}

UINT __cdecl CChannelCtrl::Decode_ThreadProc(LPVOID pParam)
{
    CChannelCtrl* pChannel = static_cast<CChannelCtrl*>(pParam);
    const int nRunning = ++pChannel->m_nThreadsRunning;
    int nMost = pChannel->m_nMostThreadsRunning.load();
    while (nRunning > nMost && !pChannel->m_nMostThreadsRunning.compare_exchange_weak(nMost, nRunning))
    {
    }
    try
    {
        pChannel->Decode_Thread();
    }
    catch (...)
    {
        AfxOutputDebugString(L"[ERROR] CChannelCtrl::Decode_Thread() ended by an exception\n");
    }
    --pChannel->m_nThreadsRunning;
    return 0;
}

void CChannelCtrl::Decode_Thread()
{
    uint32_t nStepsShown = m_nStepsAtStart;
    int nFill = 0; // set by Check_Skip: help the decoder over the next key frame
    for (;;)
    {
        ++m_nTurns;
        // With the ring found empty the thread waits for a frame (or a stop)
        // only: a step event left set while there is nothing to show would
        // otherwise wake it again and again.
        const HANDLE hEvents[] = {m_hStopEvent, m_hFrameEvent, m_hStepEvent};
        m_bWaiting = true;
        const DWORD dwResult = ::WaitForMultipleObjects(m_bIdle ? 2 : 3, hEvents, FALSE, INFINITE);
        m_bWaiting = false;
        if (dwResult == WAIT_OBJECT_0 || dwResult == WAIT_FAILED)
            return;
        const int nMode = m_nMode.load();
        const bool bStepPending = m_nStepsAsked.load() != nStepsShown;
        if (dwResult == WAIT_OBJECT_0 + 1 && (IsStepMode(nMode) || m_bHoldFrames.load()) && !bStepPending)
        {
            // A step mode (and a pause that holds the frames) shows a
            // picture only for a step, not for a frame.
            ::ResetEvent(m_hFrameEvent);
            Pause(STEP_TURN_WAIT_MS);
            continue;
        }
        if (dwResult == WAIT_OBJECT_0 + 2 && !bStepPending)
        {
            // Every step asked is shown. A step asked between the look and
            // the reset must not be lost with the event.
            ::ResetEvent(m_hStepEvent);
            if (m_nStepsAsked.load() != nStepsShown)
                ::SetEvent(m_hStepEvent);
            continue;
        }

        FRAME_DESC* pRecord = static_cast<FRAME_DESC*>(m_Queue.Get_ReadRecord());
        if (!pRecord)
        {
            ::ResetEvent(m_hFrameEvent);
            // A frame put between the look and the reset would wait unseen
            // for the next one.
            pRecord = static_cast<FRAME_DESC*>(m_Queue.Get_ReadRecord());
            if (!pRecord)
            {
                m_bIdle = true;
                Pause(EMPTY_RING_WAIT_MS);
                continue;
            }
        }
        m_bIdle = false;

        if (m_bResync.load())
        {
            if (pRecord->FrameType != FRAME_TYPE_I)
            {
                m_Queue.Take();
                continue;
            }
            m_bResync = 0;
        }
        if (Check_Skip(*pRecord, nFill))
        {
            m_bResync = 1;
            m_Queue.Take();
            continue;
        }
        if (pRecord->FrameType == FRAME_TYPE_AUDIO)
        {
            CAudio* pAudio = m_pOwner ? m_pOwner->Get_Audio() : nullptr;
            if (m_bFullSize.load() && pAudio)
                pAudio->Write(pRecord->pData, static_cast<int>(pRecord->DataLength));
            m_Queue.Take();
            continue;
        }
        // Types other than key, other and audio frames are not video the
        // decoder knows.
        if (pRecord->FrameType != FRAME_TYPE_I && pRecord->FrameType != FRAME_TYPE_P)
        {
            m_Queue.Take();
            continue;
        }
        if (DecodeToPicture(*pRecord, nFill) != DECODED_SHOWN)
        {
            m_Queue.Take();
            continue;
        }
        const uint64_t nTimeMs = pRecord->TimeMs;
        m_Queue.Take();
        Wait_FrameTime(nTimeMs);
        if (m_bStopping.load())
            return;
        {
            CSingleLock pictureLock(m_PictureLock);
            m_nShownOffset = static_cast<uint32_t>(m_Picture.HeaderOffset);
            m_bHasShown = true;
            CallDraw(&m_Picture);
        }
        if (m_nStepsAsked.load() != nStepsShown)
            ++nStepsShown;
    }
}

CChannelCtrl::DECODED CChannelCtrl::DecodeToPicture(const FRAME_DESC& frame, int& nFill)
{
    CSingleLock decoderLock(m_DecoderLock);
    CH264Decoder& decoder = *m_pDecoder;
    bool bPicture = decoder.Decode(frame.pData, static_cast<int>(frame.DataLength));
    if (!bPicture)
    {
        if (nFill)
        {
            bPicture = decoder.Decode(g_FillSlice, FILL_SLICE_LENGTH);
            nFill = 0;
        }
        else if (CheckRefill(m_pOwner ? m_pOwner->Get_DeviceCode() : 0, frame.FrameType, m_nMode.load(),
                             m_nSpeed.load(), decoder.m_nSourceWidth, decoder.m_nSourceHeight,
                             static_cast<int>(frame.FrameRate)))
        {
            bPicture = decoder.Decode(g_FillSlice, FILL_SLICE_LENGTH);
        }
    }
    if (!bPicture)
    {
        ConsoleLog(L" [ Decoder fail ] ch : %d \n", static_cast<int>(frame.Channel));
        return DECODED_NONE;
    }
    if (m_bHide.load())
    {
        // The 32-bit offsets compare by their distance: the pictures hidden
        // lie a few megabytes around the one on the screen.
        if (static_cast<int32_t>(static_cast<uint32_t>(frame.HeaderOffset) - m_nHideThrough.load()) <= 0)
            return DECODED_HIDDEN;
        m_bHide = false;
    }
    int nWidth = CHANNEL_DEFAULT_WIDTH;
    int nHeight = CHANNEL_DEFAULT_HEIGHT;
    if (m_bFullSize.load())
        FullSizeOf(decoder.GetPictureWidth(), decoder.GetPictureHeight(), nWidth, nHeight);
    if (!decoder.Scale(nWidth, nHeight))
        return DECODED_NONE;
    CSingleLock pictureLock(m_PictureLock);
    if (!CopyToPicture(decoder.m_nOutputWidth, decoder.m_nOutputHeight))
        return DECODED_NONE;
    m_Picture.Time = frame.Time;
    m_Picture.HeaderOffset = frame.HeaderOffset;
    m_Picture.FrameType = frame.FrameType;
    m_Picture.FrameReserved = frame.Reserved1;
    m_Picture.Channel = frame.Channel;
    return DECODED_SHOWN;
}

bool CChannelCtrl::CopyToPicture(int nWidth, int nHeight)
{
    const CH264Decoder& decoder = *m_pDecoder;
    const uint32_t nSize = static_cast<uint32_t>(decoder.m_nOutputSize);
    if (nSize > m_nPictureCapacity)
    {
        // The buffer only grows: a smaller picture reuses it.
        void* pGrown = std::realloc(m_Picture.pPixels, nSize);
        if (!pGrown)
            return false;
        std::memset(pGrown, 0, nSize);
        m_Picture.pPixels = static_cast<uint8_t*>(pGrown);
        m_nPictureCapacity = nSize;
    }
    std::memcpy(m_Picture.pPixels, decoder.m_pOutput, nSize);
    m_Picture.Width = nWidth;
    m_Picture.Height = nHeight;
    m_Picture.DataLength = nSize;
    return true;
}

void CChannelCtrl::CallDraw(PICTURE_DESC* pPicture)
{
    const PFN_DRAW_FRAME pfnDraw = m_pfnDrawFrame.load();
    if (!pfnDraw)
        return;
    int nStatus = 0;
    pfnDraw(m_pWindow.load(), pPicture, &nStatus);
}
