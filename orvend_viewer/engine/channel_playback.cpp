#include "orvend_viewer/engine/channel_playback.h"

#include "afx/afx_joinable_thread.h"
#include "afx/afx_output.h"
#include "afx/cfile.h"
#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/engine/audio_output.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/pace_clock.h"
#include "orvend_viewer/engine/picture_target.h"
#include "orvend_viewer/engine/play_state.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <process.h>

namespace
{

// A paused reader silences the sound this often.
constexpr DWORD READER_PAUSE_MS = 100;
// A reader without a command to act on looks again this often.
constexpr DWORD READER_IDLE_MS = 10;
// At either end of the data the reader tries again this often.
constexpr DWORD END_RETRY_MS = 1000;
// A frame dropped before its channel's first key frame.
constexpr DWORD DROPPED_FRAME_MS = 1;
// The flow control looks at the queues this often: forward, and backward,
// where each frame costs a backward search.
constexpr DWORD FORWARD_HOLD_MS = 10;
constexpr DWORD BACKWARD_HOLD_MS = 1;
// A channel thread with nothing to do looks again this often.
constexpr DWORD CHANNEL_IDLE_MS = 10;
// How long a new channel thread may take to pick its index.
constexpr ULONGLONG THREAD_INDEX_BOUND_MS = 10000;
constexpr int64_t MICROSECONDS_PER_MILLISECOND = 1000;
// No slider seek since the slider's last release.
constexpr uint64_t NO_SLIDER_TARGET = UINT64_MAX;

} // namespace

CChannelPlayback::CChannelPlayback(CPlaybackState& state)
    : m_ReadFrame(), m_pQueueReadThread(nullptr), m_hChannelThread(), m_nChannelThreadId(), m_nChannelThreadCount(0),
      m_bReaderPaused(1), m_nReaderState(PLAYSTATE_READY), m_nQueueThreshold(QUEUE_FRAMES_PER_CHANNEL),
      m_bResyncRequest(0), m_bSeekArmed(0), m_nSliderTarget(NO_SLIDER_TARGET), m_nSyncResets(0), m_state(state),
      m_pFrameCtrl(nullptr), m_pDraw(nullptr), m_pAudio(nullptr), m_bKeySeen(), m_Rate(), m_nRecordedDataStart(0),
      m_nBaseTimeStamp(0), m_nBaseCounter(0), m_nCounterFrequency(0)
{
    m_ReadFrame.pBuffer = new (std::nothrow) uint8_t[FRAME_BUFFER_SIZE];
    for (CHANNEL_RATE& rate : m_Rate)
        ResetChannelRate(rate);
}

CChannelPlayback::~CChannelPlayback()
{
    StopPlayThreads();
    ReleaseDecoders();
    delete[] m_ReadFrame.pBuffer;
}

void CChannelPlayback::Attach(CFrameCtrl* pFrameCtrl, IPictureTarget* pDraw, IAudioOutput* pAudio)
{
    m_pFrameCtrl = pFrameCtrl;
    m_pDraw = pDraw;
    m_pAudio = pAudio;
}

void CChannelPlayback::ResetForOpen()
{
    m_nChannelThreadCount = 0;
    m_bReaderPaused = 1;
    m_nReaderState = PLAYSTATE_READY;
    m_bSeekArmed = 0;
    m_nSliderTarget = NO_SLIDER_TARGET;
    m_bResyncRequest = 0;
    CSingleLock lock(m_PassLock);
    for (int& bSeen : m_bKeySeen)
        bSeen = 0;
}

int CChannelPlayback::InitDecoders(int nDeviceType)
{
    const DISPLAY_TRAITS& display = GetDeviceTraits(nDeviceType).display;
    if (display.nPlayModel != PLAY_MODEL_PER_CHANNEL || display.nChannelDecodeWidth <= 0)
        return 0;
    for (CH264Decoder& decoder : m_H264Decoder)
        if (!decoder.Init(display.nChannelDecodeWidth, display.nChannelDecodeHeight))
            return 0;
    return 1;
}

void CChannelPlayback::ReleaseDecoders()
{
    for (CH264Decoder& decoder : m_H264Decoder)
        decoder.Release();
}

int CChannelPlayback::StartPlayThreads()
{
    if (!m_pFrameCtrl || !m_pDraw || !m_ReadFrame.pBuffer || !m_state.m_hStopEvent || !m_state.m_hStepEvent ||
        !m_state.m_hReadEvent)
        return 0;
    // A thread of the run before that was left running would share the rings
    // with the new ones.
    if (StopPlayThreads() > 0)
        return 0;

    m_timerResolution.emplace();
    g_PlayState = PLAYSTATE_PLAY;
    m_state.m_bRun = 1;
    // A stop of an earlier run must not end this run's threads at once.
    ::ResetEvent(m_state.m_hStopEvent);
    m_nChannelThreadCount = 0;

    bool bStarted = false;
    m_pQueueReadThread = AfxBeginJoinableThread(QueueReadThreadProc, this);
    if (m_pQueueReadThread)
    {
        bStarted = true;
        for (int nChannel = 0; nChannel < MAX_CHANNELS && bStarted; ++nChannel)
        {
            m_hChannelThread[nChannel] = reinterpret_cast<HANDLE>(
                _beginthreadex(nullptr, 0, ChannelThread, this, 0, &m_nChannelThreadId[nChannel]));
            // Each thread takes its channel index as it starts: wait for it, so
            // the threads take 0 to 19 in start order.
            const ULONGLONG nDeadline = ::GetTickCount64() + THREAD_INDEX_BOUND_MS;
            while (m_hChannelThread[nChannel] && m_nChannelThreadCount <= nChannel && ::GetTickCount64() < nDeadline)
                ::Sleep(1);
            bStarted = m_hChannelThread[nChannel] && m_nChannelThreadCount > nChannel;
        }
    }
    if (!bStarted)
    {
        AfxOutputDebugString(L"CChannelPlayback : a playback thread could not be started\n");
        StopPlayThreads();
        return 0;
    }
    return 1;
}

int CChannelPlayback::WaitThreadEnd(HANDLE* phThread)
{
    if (!phThread || !*phThread)
        return 0;
    // A thread left running keeps its handle: the next stop joins it again,
    // and no run starts beside it.
    if (!AfxJoinThread(*phThread, PLAYBACK_JOIN_BOUND_MS, L"CChannelPlayback channel thread", &m_Stats.nLeft))
        return 0;
    const int nResult = ::CloseHandle(*phThread) ? 1 : 0;
    *phThread = nullptr;
    return nResult;
}

int CChannelPlayback::StopPlayThreads()
{
    bool bRunning = m_pQueueReadThread != nullptr;
    for (HANDLE hThread : m_hChannelThread)
        bRunning = bRunning || hThread != nullptr;
    if (!bRunning)
    {
        m_timerResolution.reset();
        return 0;
    }

    const uint32_t nLeftBefore = m_Stats.nLeft;
    m_state.m_bRun = 0;
    m_state.SignalAll();
    AfxEndJoinableThread(m_pQueueReadThread, PLAYBACK_JOIN_BOUND_MS, L"CChannelPlayback reader thread", &m_Stats.nLeft);
    for (HANDLE& hThread : m_hChannelThread)
        WaitThreadEnd(&hThread);
    for (CChannelQueue& queue : m_ChannelQueue)
        queue.Clear();
    m_timerResolution.reset();
    return static_cast<int>(m_Stats.nLeft - nLeftBefore);
}

void CChannelPlayback::ResetChannelSync()
{
    ResetChannelSyncFrom(nullptr);
}

void CChannelPlayback::ResetChannelSyncFrom(const uint64_t* pSeekTo)
{
    // The reader starts no pass meanwhile, and one in progress finishes first.
    if (m_state.m_hReadEvent)
        ::ResetEvent(m_state.m_hReadEvent);
    {
        CSingleLock lock(m_PassLock);
        for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel)
        {
            ResetChannelRate(m_Rate[nChannel]);
            m_ChannelQueue[nChannel].Clear();
            m_bKeySeen[nChannel] = 0;
        }
        // After the queues are empty and before the reader acts on a new
        // state: a thread that reads the count from now on takes only frames
        // queued after the reset, and goes on from a key frame.
        ++m_nSyncResets;
        if (pSeekTo)
        {
            // Before the reader's next pass, which reads from there.
            CSingleLock readerLock(m_state.m_ReaderLock);
            m_state.SeekReader(m_pFrameCtrl, *pSeekTo);
            m_bSeekArmed = 0;
        }
    }
    {
        CSingleLock lock(m_TimeBaseLock);
        m_nBaseTimeStamp = 0;
        LARGE_INTEGER frequency;
        m_nCounterFrequency = ::QueryPerformanceFrequency(&frequency) ? frequency.QuadPart : 0;
    }
    if (m_state.m_hReadEvent)
        ::SetEvent(m_state.m_hReadEvent);
}

void CChannelPlayback::SeekForSlider(uint64_t nPosition)
{
    // Under the reader's lock, as SeekToQueuedFrame decides and seeks: a
    // change of direction the reader was making meanwhile would otherwise
    // seek back to the queued frames of the old place after this seek.
    CSingleLock lock(m_state.m_ReaderLock);
    m_state.SeekReader(m_pFrameCtrl, nPosition);
    m_bSeekArmed = 0;
    m_nSliderTarget = nPosition;
}

void CChannelPlayback::ResumeAfterSlider()
{
    // While the thumb was held the reader read on from its place: emptying the
    // queues alone would lose that, and play would go on up to a queue's
    // length (about a second) past the place chosen.
    if (m_nSliderTarget == NO_SLIDER_TARGET)
    {
        ResetChannelSync();
        return;
    }
    const uint64_t nTarget = m_nSliderTarget;
    m_nSliderTarget = NO_SLIDER_TARGET;
    ResetChannelSyncFrom(&nTarget);
}

void CChannelPlayback::SeekToQueuedFrame(int bForward)
{
    uint64_t nTarget = 0;
    for (CChannelQueue& queue : m_ChannelQueue)
    {
        const uint64_t nPosition = queue.PeekHeadReadPosition();
        if (nPosition != 0 && (nTarget == 0 || (bForward ? nPosition < nTarget : nPosition > nTarget)))
            nTarget = nPosition;
    }
    if (!m_pFrameCtrl)
        return;
    CSingleLock lock(m_state.m_ReaderLock);
    // The first change after an open or a slider seek leaves the reader where it is.
    if (m_bSeekArmed.exchange(1) == 0)
        return;
    // With nothing queued (the channels have shown everything up to the end
    // of the data) reading backward goes on from the picture on screen.
    if (nTarget == 0 && !bForward && m_pDraw)
        nTarget = static_cast<uint64_t>(std::max<int64_t>(0, m_pDraw->GetLastDrawnPos()));
    if (nTarget != 0)
        m_state.SeekReader(m_pFrameCtrl, nTarget);
}

int CChannelPlayback::GetQueuedCount()
{
    int nCount = 0;
    for (CChannelQueue& queue : m_ChannelQueue)
        nCount += queue.GetCount();
    return nCount;
}

// ---------------------------------------------------------------------------
// Queue reader

UINT CChannelPlayback::QueueReadThreadProc(LPVOID pParam)
{
    static_cast<CChannelPlayback*>(pParam)->QueueReadThread();
    return 0;
}

void CChannelPlayback::ClearReadFrame()
{
    // The fields are cleared, as a header layout that lacks one leaves it as
    // it was; the buffer's bytes are all read fresh before they are queued.
    const uint64_t nTimeStamp = m_ReadFrame.nTimeStamp;
    uint8_t* pBuffer = m_ReadFrame.pBuffer;
    std::memset(&m_ReadFrame, 0, sizeof(m_ReadFrame));
    std::memset(pBuffer, 0, FILE_HEADER_SIZE);
    m_ReadFrame.pBuffer = pBuffer;
    m_ReadFrame.nTimeStamp = nTimeStamp;
}

template <typename READ> int CChannelPlayback::ReadFrame(READ read, uint64_t& nReadPosition, uint32_t& nRecordSize)
{
    CSingleLock lock(m_state.m_ReaderLock);
    nReadPosition = m_pFrameCtrl->Seek(0, CFile::current);
    const int nResult = read(m_ReadFrame);
    nRecordSize = nResult == FRAME_READ_OK ? m_pFrameCtrl->m_nLastRecordSize : 0;
    m_state.m_bEndOfData = nResult == FRAME_READ_OK ? 0 : 1;
    return nResult;
}

bool CChannelPlayback::Resynchronise()
{
    if (!m_bResyncRequest || m_state.m_bSingleView)
        return false;
    m_bResyncRequest = 0;
    ResetChannelSync();
    m_state.SeekReader(m_pFrameCtrl, static_cast<uint64_t>(m_pDraw->GetLastDrawnPos()));
    return true;
}

void CChannelPlayback::QueueReadThread()
{
    m_state.SeekReader(m_pFrameCtrl, m_pFrameCtrl->m_nDataStart);
    {
        CSingleLock lock(m_PassLock);
        m_nRecordedDataStart = 0;
    }
    AfxOutputDebugString(L" \n ========================================2 ");

    const HANDLE waits[2] = {m_state.m_hReadEvent, m_state.m_hStopEvent};
    while (m_state.m_bRun)
    {
        ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (!m_state.m_bRun)
            break;
        ++m_Stats.nReaderPasses;
        const int32_t nState = g_PlayState;
        switch (QueueReadAction(nState))
        {
        case QUEUE_READ_FORWARD:
            ForwardPass(nState);
            break;
        case QUEUE_READ_BACKWARD:
            BackwardPass(nState);
            break;
        case QUEUE_READ_PAUSE:
            m_bReaderPaused = 1;
            ++m_Stats.nReaderIdlePasses;
            if (m_pAudio)
                m_pAudio->SilenceRing();
            m_state.WaitStop(READER_PAUSE_MS);
            break;
        default:
            ++m_Stats.nReaderIdlePasses;
            m_state.WaitStop(READER_IDLE_MS);
            break;
        }
    }
}

void CChannelPlayback::HoldBack(int32_t nState, DWORD dwPoll)
{
    const int nThreshold = m_nQueueThreshold;
    while (GetQueuedCount() >= nThreshold)
    {
        // A new command ends the wait: the threads may have stopped taking
        // frames for it (a step, a pause), and the reader must act on it.
        if (!m_state.m_bRun || g_PlayState != nState)
            return;
        ++m_Stats.nFlowWaits;
        m_state.WaitStop(dwPoll);
    }
}

void CChannelPlayback::ForwardPass(int32_t nState)
{
    m_nQueueThreshold = std::max(1, static_cast<int>(m_state.m_nChannelCount)) * QUEUE_FRAMES_PER_CHANNEL;
    if (ChangesDirection(m_nReaderState, true))
    {
        SeekToQueuedFrame(1);
        ResetChannelSync();
    }
    ActOn(nState);

    DWORD dwSleep = 0;
    {
        CSingleLock lock(m_PassLock);
        ClearReadFrame();
        const uint64_t nDataStart = m_pFrameCtrl->m_nDataStart;
        m_nRecordedDataStart = nDataStart;
        {
            CSingleLock readerLock(m_state.m_ReaderLock);
            if (m_pFrameCtrl->Seek(0, CFile::current) < nDataStart)
                m_state.SeekReader(m_pFrameCtrl, nDataStart);
        }
        if (Resynchronise())
            return;

        uint64_t nReadPosition = 0;
        uint32_t nRecordSize = 0;
        if (ReadFrame([this](FRAME_INFO& frame) { return m_pFrameCtrl->ReadNextFrame(frame); }, nReadPosition,
                      nRecordSize) != FRAME_READ_OK)
        {
            dwSleep = END_RETRY_MS;
        }
        else if (IsChannelInRange(m_ReadFrame.nChannel))
        {
            const int nChannel = m_ReadFrame.nChannel;
            if (m_ReadFrame.nFrameType == FRAME_TYPE_I)
                m_bKeySeen[nChannel] = 1;
            // Nothing of a channel before its first key frame could be shown.
            if (!m_bKeySeen[nChannel])
            {
                dwSleep = DROPPED_FRAME_MS;
            }
            else
            {
                if (m_state.m_nDeviceType != DEVTYPE_CHANNEL_ADPCM_7600)
                {
                    const bool bCounts = m_ReadFrame.nFrameType != 0 && m_ReadFrame.nFrameType != FRAME_TYPE_AUDIO;
                    const CHANNEL_RATE_RESULT rate = MeasureChannelRate(m_Rate[nChannel], m_ReadFrame.nTime, bCounts,
                                                                        false, m_ReadFrame.fFramesPerSecond);
                    if (rate.bSetQueueRate)
                        m_ChannelQueue[nChannel].SetFrameRate(rate.nQueueSecond, rate.nQueueRate);
                    m_ReadFrame.fFramesPerSecond = static_cast<float>(rate.nFrameRate);
                }
                m_ChannelQueue[nChannel].Push(&m_ReadFrame, nRecordSize, nReadPosition, 0);
            }
        }
    }
    if (dwSleep)
    {
        m_state.WaitStop(dwSleep);
        return;
    }
    HoldBack(nState, FORWARD_HOLD_MS);
}

void CChannelPlayback::BackwardPass(int32_t nState)
{
    m_nQueueThreshold = std::max(1, static_cast<int>(m_state.m_nChannelCount)) * QUEUE_FRAMES_PER_CHANNEL;
    if (ChangesDirection(m_nReaderState, false))
    {
        SeekToQueuedFrame(0);
        ResetChannelSync();
    }
    ActOn(nState);

    DWORD dwSleep = 0;
    {
        CSingleLock lock(m_PassLock);
        ClearReadFrame();
        uint64_t nPosition = 0;
        {
            CSingleLock readerLock(m_state.m_ReaderLock);
            nPosition = m_pFrameCtrl->Seek(0, CFile::current);
        }
        uint64_t nReadPosition = 0;
        uint32_t nRecordSize = 0;
        bool bAtStart = nPosition <= m_nRecordedDataStart;
        if (!bAtStart)
        {
            if (Resynchronise())
                return;
            // No record before this one is the start of the data as well:
            // trying again would only search the same bytes every second.
            bAtStart = ReadFrame([this](FRAME_INFO& frame) { return m_pFrameCtrl->ReadPrevFrame(frame); },
                                 nReadPosition, nRecordSize) != FRAME_READ_OK;
        }
        if (bAtStart)
        {
            // The start of the data: the reader pauses playback itself, once
            // the channels have shown what is queued (a paused channel
            // thread takes nothing more).
            m_state.m_bEndOfData = 1;
            if (GetQueuedCount() > 0)
            {
                dwSleep = READER_IDLE_MS;
            }
            else
            {
                if (PauseFrom(nState))
                    m_state.m_nLastCommand = PLAYSTATE_PAUSE;
                dwSleep = END_RETRY_MS;
            }
        }
        else if (IsChannelInRange(m_ReadFrame.nChannel) && m_ReadFrame.nFrameType != 0 &&
                 m_ReadFrame.nFrameType != FRAME_TYPE_AUDIO)
        {
            const int nChannel = m_ReadFrame.nChannel;
            const bool bKey = m_ReadFrame.nFrameType == FRAME_TYPE_I;
            if (bKey)
                m_bKeySeen[nChannel] = 1;
            // Backward only key frames are shown, so only they count.
            const CHANNEL_RATE_RESULT rate =
                MeasureChannelRate(m_Rate[nChannel], m_ReadFrame.nTime, bKey, true, m_ReadFrame.fFramesPerSecond);
            m_ReadFrame.fFramesPerSecond = static_cast<float>(rate.nFrameRate);
            m_ChannelQueue[nChannel].Push(&m_ReadFrame, nRecordSize, nReadPosition, 0);
        }
    }
    if (dwSleep)
    {
        m_state.WaitStop(dwSleep);
        return;
    }
    HoldBack(nState, BACKWARD_HOLD_MS);
}

// ---------------------------------------------------------------------------
// Channel threads

unsigned CChannelPlayback::ChannelThread(void* pParam)
{
    if (!pParam)
        return static_cast<unsigned>(-1);
    static_cast<CChannelPlayback*>(pParam)->RunChannel();
    return 0;
}

void CChannelPlayback::TakeTimeBase(CHANNEL_TIME_BASE& base)
{
    CSingleLock lock(m_TimeBaseLock);
    base.nBaseTimeStamp = m_nBaseTimeStamp;
    base.nBaseCounter = m_nBaseCounter;
    base.nCounterFrequency = m_nCounterFrequency;
}

void CChannelPlayback::StartTimeBase(uint64_t nTimeStamp, int64_t nCounter)
{
    // The first channel to find no base sets it; the others pace against it.
    CSingleLock lock(m_TimeBaseLock);
    if (m_nBaseTimeStamp != 0)
        return;
    m_nBaseTimeStamp = nTimeStamp;
    m_nBaseCounter = nCounter;
}

bool CChannelPlayback::DecodeForShow(CH264Decoder& decoder, const FRAME_ITEM& item)
{
    BGRA_TARGET target;
    int32_t nShownWidth = 0;
    int32_t nShownHeight = 0;
    if (m_pDraw->GetShownSize(item.nChannel, nShownWidth, nShownHeight))
    {
        target.nShownWidth = nShownWidth;
        target.nShownHeight = nShownHeight;
    }
    return decoder.DecodeRaw(item.pBuffer, item.nPayloadLength, &target);
}

bool CChannelPlayback::WaitForStep()
{
    ++m_Stats.nStepWaits;
    // No time limit: the stop event ends the wait at a close, and the reader
    // sets the step event when it leaves the step states.
    const HANDLE waits[2] = {m_state.m_hStopEvent, m_state.m_hStepEvent};
    if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
        return false;
    ::ResetEvent(m_state.m_hStepEvent);
    return true;
}

void CChannelPlayback::ActOn(int32_t nState)
{
    // Threads that wait for a step would wait for ever once no step comes.
    if (IsStepState(m_nReaderState.exchange(nState)) && !IsStepState(nState))
        ::SetEvent(m_state.m_hStepEvent);
    m_bReaderPaused = 0;
}

void CChannelPlayback::RunChannel()
{
    const int nIndex = m_nChannelThreadCount.fetch_add(1);
    if (nIndex < 0 || nIndex >= MAX_CHANNELS)
        return;
    CChannelQueue& queue = m_ChannelQueue[nIndex];
    CH264Decoder& decoder = m_H264Decoder[nIndex];
    const int nDeviceType = m_state.m_nDeviceType;
    PICTURE_INFO picture;
    InitPictureInfo(picture);
    CHANNEL_PACE pace = {0, 0};
    PACE_CLOCK paceClock;

    // The decoder's references lead to the next frame only while nothing of
    // the channel was passed over since its last key frame: not after frames
    // were skipped, the queue was emptied, or reading turned from backward to
    // forward. Until then only a key frame is decoded.
    bool bWaitKeyFrame = true;
    bool bLastBackward = false;
    uint32_t nSyncResets = m_nSyncResets;

    bool bStepping = false;
    bool bStopped = false;
    while (!bStopped && ::WaitForSingleObject(m_state.m_hStopEvent, 0) != WAIT_OBJECT_0)
    {
        if (m_bReaderPaused)
        {
            RestartPaceClock(paceClock);
            m_state.WaitStop(CHANNEL_IDLE_MS);
            continue;
        }
        // Read before the frame is taken: a frame taken before a reset and
        // not yet drawn is dropped (see m_nSyncResets).
        const uint32_t nTakenAfter = m_nSyncResets;
        FRAME_ITEM* pItem = queue.Pop();
        if (!pItem)
        {
            m_state.WaitStop(CHANNEL_IDLE_MS);
            if (m_pAudio && m_state.m_bEndOfData && m_pDraw->IsSingleView() && m_pDraw->GetSingleChannel() == nIndex)
                m_pAudio->SilenceRing();
            continue;
        }
        ++m_Stats.nFramesInHand;

        picture.pPixels = nullptr;
        picture.nTime = pItem->nTime;
        picture.nPosition = pItem->nHeaderOffset;
        picture.nFrameType = pItem->nFrameType;
        picture.bFilled = pItem->bFilled;
        picture.nChannel = pItem->nChannel;

        CHANNEL_CONTEXT context = {};
        context.nDeviceType = nDeviceType;
        context.nSpeed = m_state.m_nSpeed;
        context.bBackward = IsBackwardState(m_nReaderState);
        // Read after the reader's state, which the reader changes only after
        // a reset: a frame taken before the queue was emptied is not decoded
        // on as if it followed the new state's frames.
        const uint32_t nResetsNow = m_nSyncResets;
        const bool bReset = nResetsNow != nSyncResets;
        if (bReset || bLastBackward != context.bBackward)
            RestartPaceClock(paceClock);
        if (bReset || (bLastBackward && !context.bBackward))
            bWaitKeyFrame = true;
        nSyncResets = nResetsNow;
        bLastBackward = context.bBackward;
        context.bTimeBaseSet = queue.m_bTimeBaseSet != 0;
        if (nDeviceType == DEVTYPE_CHANNEL_ADPCM_7600)
        {
            TakeTimeBase(context.base);
            LARGE_INTEGER counter;
            context.nCounterNow = ::QueryPerformanceCounter(&counter) ? counter.QuadPart : 0;
        }
        const CHANNEL_FRAME_INFO frame = {pItem->nFrameType, pItem->fFramesPerSecond, pItem->nTimeStamp};
        const CHANNEL_DECISION decision = DecideChannelFrame(pace, frame, context);
        if (decision.bStartTimeBase)
            StartTimeBase(pItem->nTimeStamp, context.nCounterNow);
        if (decision.bMarkTimeBaseSet)
            queue.m_bTimeBaseSet = 1;

        const bool bShownAlone = m_pDraw->IsSingleView() != 0;
        const bool bVideo = pItem->nFrameType == FRAME_TYPE_I || pItem->nFrameType == FRAME_TYPE_P;
        if (decision.nRoute == CHANNEL_ROUTE_DROP && bVideo)
            bWaitKeyFrame = true;
        if (decision.nRoute == CHANNEL_ROUTE_AUDIO)
        {
            // Sound is neither paced nor gated by speed or the Sound check
            // box, which pauses the device instead.
            if (bShownAlone && m_pDraw->GetSingleChannel() == pItem->nChannel && m_pAudio)
                m_pAudio->Write(pItem->pBuffer, pItem->nChannel, pItem->nPayloadLength);
        }
        else if (decision.nRoute == CHANNEL_ROUTE_VIDEO)
        {
            bool bShow = true;
            if (bShownAlone && m_pDraw->GetSingleChannel() != pItem->nChannel)
            {
                // Hidden behind the channel shown alone: when the single view
                // ends, all channels restart from the picture drawn last.
                m_bResyncRequest = 1;
                bWaitKeyFrame = true;
            }
            else if (!m_state.m_bSingleView && m_bResyncRequest)
            {
                // A resynchronisation is pending: nothing decoded until then.
                bWaitKeyFrame = true;
            }
            else if (bWaitKeyFrame && pItem->nFrameType != FRAME_TYPE_I)
            {
                bShow = false;
            }
            else if (DecodeForShow(decoder, *pItem))
            {
                picture.pPixels = decoder.m_pPicture;
                picture.nWidth = decoder.m_nPictureWidth;
                picture.nHeight = decoder.m_nPictureHeight;
                picture.bShownSize = decoder.m_bShownSize ? 1 : 0;
                bWaitKeyFrame = false;
            }
            else
            {
                // What follows the frame that failed would be decoded on a
                // picture that is not there.
                bWaitKeyFrame = true;
                bShow = false;
            }
            if (bShow)
            {
                const bool bStep = IsStepState(m_nReaderState);
                // The command that began stepping set the step event too:
                // taken back, so the first step shows one picture, not two.
                if (bStep && !bStepping)
                    ::ResetEvent(m_state.m_hStepEvent);
                bStepping = bStep;
                // The decoding and drawing come out of the wait.
                const int64_t nDelayUs = pace.nDelayMs * MICROSECONDS_PER_MILLISECOND;
                const int64_t nWaitUs =
                    PaceClockWait(paceClock, PaceNowUs(), nDelayUs, nDelayUs, CHANNEL_PACE_CATCH_UP_US);
                const DWORD dwWaitMs =
                    static_cast<DWORD>((nWaitUs + MICROSECONDS_PER_MILLISECOND / 2) / MICROSECONDS_PER_MILLISECOND);
                if (dwWaitMs > 0 && !m_state.m_bUnpaced && m_state.WaitStop(dwWaitMs))
                    bStopped = true;
                else if (nTakenAfter != m_nSyncResets)
                {
                    // A seek or a resynchronisation came while this frame was
                    // paced: it belongs to the old place.
                }
                else
                {
                    m_pDraw->Draw(&picture);
                    if (bStep && !WaitForStep())
                        bStopped = true;
                    if (bStep)
                        RestartPaceClock(paceClock);
                }
            }
        }
        FreeFrameItem(pItem);
        --m_Stats.nFramesInHand;
    }

    while (FRAME_ITEM* pItem = queue.Pop())
        FreeFrameItem(pItem);
}
