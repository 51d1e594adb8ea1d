#include "orvend_viewer/engine/ring_playback.h"

#include "afx/afx_joinable_thread.h"
#include "afx/afx_output.h"
#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/engine/audio_output.h"
#include "orvend_viewer/engine/channel_playback.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/frame_decode.h"
#include "orvend_viewer/engine/picture_target.h"
#include "orvend_viewer/engine/play_end_message.h"
#include "orvend_viewer/engine/play_state.h"
#include "orvend_viewer/engine/ring_pacing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

std::atomic<int32_t> g_FrameDelay {0};

namespace
{

// A paused reader and display look at the state this often.
constexpr DWORD READER_PAUSE_MS = 100;
constexpr DWORD DISPLAY_PAUSE_MS = 200;
// A full or empty ring is polled this often.
constexpr DWORD RING_POLL_MS = 1;
// The decoder starts after the reader has had a moment to fill the ring.
constexpr DWORD DECODE_START_MS = 10;
constexpr DWORD DISPLAY_START_MS = 15;
// A delay per picture is waited in slices of this many microseconds, so a
// stop, a ring reset or a new command ends it early.
constexpr uint32_t PACE_SLICE_US = 20000;
// Jobs per decode worker. The pictures are published in the order the frames
// were read, so a picture that is slow to decode holds back every one read
// after it: the jobs must reach past it, to the frames of other channels
// (sound frames among them) and into the next round of the channels.
constexpr int JOBS_PER_WORKER = 6;
// The decode workers' pixel buffers may take this much memory in all: each is
// as large as a picture ring slot, and 1080p slots for every job would crowd
// a 32-bit address space. Only a frame being made into a picture holds one.
constexpr uint64_t DEFAULT_JOB_PICTURE_BUDGET = UINT64_C(192) << 20;

// A steady clock in microseconds, for the display's pace and the stage times.
int64_t NowUs()
{
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    if (!::QueryPerformanceCounter(&now) || !::QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
        return 0;
    return static_cast<int64_t>(static_cast<double>(now.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart));
}

// Adds the time from its making to its end to a stage's total, in microseconds.
class CStageClock
{
public:
    explicit CStageClock(std::atomic<uint64_t>& nTotalUs) : m_nTotalUs(nTotalUs), m_nStartUs(NowUs()) {}
    ~CStageClock() { m_nTotalUs += static_cast<uint64_t>(std::max<int64_t>(0, NowUs() - m_nStartUs)); }
    CStageClock(const CStageClock&) = delete;
    CStageClock& operator=(const CStageClock&) = delete;

private:
    std::atomic<uint64_t>& m_nTotalUs;
    const int64_t m_nStartUs;
};

int ProcessorCount()
{
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

} // namespace

CRingPlayback::CRingPlayback(CPlaybackState& state)
    : m_FrameRing(), m_nFrameRecordSize(), m_PictureRing(), m_PreviewFrame(), m_PreviewPicture(), m_nPictureRingSize(0),
      m_nPictureBufferSize(0), m_FrameRingIndices(FRAME_RING_SIZE), m_PictureRingIndices(PICTURE_RING_MAX),
      m_pRingReadThread(nullptr), m_pRingDecodeThread(nullptr), m_pDisplayThread(nullptr),
      m_nDecodeWorkers(ProcessorCount()), m_nDecodeBufferBudget(DEFAULT_JOB_PICTURE_BUDGET), m_state(state),
      m_pFrameCtrl(nullptr), m_pDraw(nullptr), m_pAudio(nullptr), m_hNotifyWnd(nullptr), m_nOpenTag(0),
      m_bSingleChannelBackup(false), m_nHaltState(NO_HALT), m_nStepFrom(NO_STEP_FROM), m_bReadBackward(false)
{
    for (PICTURE_INFO& picture : m_PictureRing)
        InitPictureInfo(picture);
    InitPictureInfo(m_PreviewPicture);
}

CRingPlayback::~CRingPlayback()
{
    StopPlayThreads();
    DeleteDecoderBank();
    FreeBuffers();
}

void CRingPlayback::Attach(CFrameCtrl* pFrameCtrl, IPictureTarget* pDraw, IAudioOutput* pAudio, HWND hNotifyWnd,
                           WPARAM nOpenTag)
{
    m_pFrameCtrl = pFrameCtrl;
    m_pDraw = pDraw;
    m_pAudio = pAudio;
    m_hNotifyWnd = hNotifyWnd;
    m_nOpenTag = nOpenTag;
}

int CRingPlayback::CreateBuffers(int nDeviceType)
{
    FreeBuffers();
    const DISPLAY_TRAITS& display = GetDeviceTraits(nDeviceType).display;
    m_nPictureRingSize = std::max(2, std::min(static_cast<int>(display.nPictureRing), PICTURE_RING_MAX));
    m_nPictureBufferSize = static_cast<uint32_t>(display.nDecodeWidth) * display.nDecodeHeight * 4;
    m_PictureRingIndices.SetSize(m_nPictureRingSize);
    m_FrameRingIndices.Clear();

    for (int i = 0; i < FRAME_RING_SIZE; ++i)
    {
        std::memset(&m_FrameRing[i], 0, sizeof(m_FrameRing[i]));
        m_nFrameRecordSize[i] = 0;
        m_FrameRing[i].pBuffer = new (std::nothrow) uint8_t[FRAME_BUFFER_SIZE];
        if (!m_FrameRing[i].pBuffer)
            return 0;
    }
    for (int i = 0; i < m_nPictureRingSize; ++i)
    {
        InitPictureInfo(m_PictureRing[i]);
        m_PictureRing[i].pPixels = new (std::nothrow) uint8_t[m_nPictureBufferSize];
        if (!m_PictureRing[i].pPixels)
            return 0;
    }

    // More workers than channels would only wait.
    int nWorkers = std::min(m_nDecodeWorkers, MAX_CHANNELS);
    if (m_state.m_nChannelCount > 0)
        nWorkers = std::min(nWorkers, static_cast<int>(m_state.m_nChannelCount));
    m_bChannelsApart = CFrameDecode::DecodesChannelsApart(nDeviceType);
    m_nPlannedWorkers = 0;
    if (m_bChannelsApart && nWorkers >= 2)
    {
        const int nJobs = nWorkers * JOBS_PER_WORKER;
        const uint64_t nAffordable = m_nDecodeBufferBudget / std::max<uint32_t>(m_nPictureBufferSize, 1);
        const int nBuffers = static_cast<int>(std::max<uint64_t>(nWorkers + 1, std::min<uint64_t>(nJobs, nAffordable)));
        const int nMade = m_decodeWorkers.CreateJobs(nJobs, nBuffers, m_nPictureBufferSize);
        // Each worker needs a buffer to decode into, and one more lets a
        // worker start while the oldest picture waits for the picture ring.
        m_nPlannedWorkers = nMade > nWorkers ? nWorkers : std::max(0, nMade - 1);
        if (m_nPlannedWorkers < 2)
        {
            m_nPlannedWorkers = 0;
            m_decodeWorkers.FreeJobs();
        }
    }
    return 1;
}

void CRingPlayback::FreeBuffers()
{
    m_decodeWorkers.FreeJobs();
    m_nPlannedWorkers = 0;
    for (FRAME_INFO& frame : m_FrameRing)
    {
        delete[] frame.pBuffer;
        frame.pBuffer = nullptr;
    }
    for (PICTURE_INFO& picture : m_PictureRing)
    {
        delete[] picture.pPixels;
        picture.pPixels = nullptr;
    }
    delete[] m_PreviewFrame.pBuffer;
    m_PreviewFrame.pBuffer = nullptr;
    delete[] m_PreviewPicture.pPixels;
    m_PreviewPicture.pPixels = nullptr;
}

int CRingPlayback::CreateDecoderBank(int nDeviceType)
{
    DeleteDecoderBank();
    m_pFrameDecode.reset(new (std::nothrow) CFrameDecode(nDeviceType));
    if (!m_pFrameDecode)
        return 0;
    const DISPLAY_TRAITS& display = GetDeviceTraits(nDeviceType).display;
    return m_pFrameDecode->Init(display.nDecodeWidth, display.nDecodeHeight, m_nPictureBufferSize);
}

void CRingPlayback::DeleteDecoderBank()
{
    m_pFrameDecode.reset();
}

int CRingPlayback::StartPlayThreads()
{
    if (!m_pFrameCtrl || !m_pDraw || !m_pFrameDecode || !m_FrameRing[0].pBuffer || !m_PictureRing[0].pPixels)
        return 0;
    // A thread of the run before that was left running would share the rings
    // with the new ones.
    if (StopPlayThreads() > 0)
        return 0;

    m_bSingleChannelBackup = m_pFrameCtrl->m_bHeaderV2 && m_pFrameCtrl->m_BkInfoV2.BKTYPE == BK_SINGLE_CHANNEL;
    m_timerResolution.emplace();
    g_PlayState = PLAYSTATE_PLAY;
    SetWaitKeyFrames();
    m_state.m_bRun = 1;
    // A stop of an earlier run must not end this run's waits at once.
    if (m_state.m_hStopEvent)
        ::ResetEvent(m_state.m_hStopEvent);
    ClearRingIndices();

    // Without workers the decode thread decodes alone, as on one core.
    if (m_nPlannedWorkers >= 2 && m_pFrameDecode)
        m_decodeWorkers.Start(m_nPlannedWorkers, [this](DECODE_JOB& job) { return DecodeJob(job); });

    m_pRingReadThread = AfxBeginJoinableThread(RingReadThreadProc, this);
    if (m_pRingReadThread)
        m_pRingDecodeThread = AfxBeginJoinableThread(RingDecodeThreadProc, this);
    if (m_pRingDecodeThread)
        m_pDisplayThread = AfxBeginJoinableThread(DisplayThreadProc, this);
    if (!m_pDisplayThread)
    {
        AfxOutputDebugString(L"CRingPlayback : a playback thread could not be started\n");
        StopPlayThreads();
        return 0;
    }
    return 1;
}

int CRingPlayback::StopPlayThreads()
{
    int nLeft = 0;
    if (m_pRingReadThread || m_pRingDecodeThread || m_pDisplayThread)
    {
        m_state.m_bRun = 0;
        m_state.SignalAll();
        const auto join = [&](CWinThread*& pThread, LPCWSTR pszName)
        {
            if (!AfxEndJoinableThread(pThread, PLAYBACK_JOIN_BOUND_MS, pszName, &m_Stats.nLeft))
                ++nLeft;
        };
        join(m_pDisplayThread, L"CRingPlayback display thread");
        join(m_pRingDecodeThread, L"CRingPlayback decode thread");
        join(m_pRingReadThread, L"CRingPlayback read thread");
    }
    // After the decode thread, which hands them their work.
    nLeft += m_decodeWorkers.Stop(&m_Stats.nLeft);
    m_timerResolution.reset();
    return nLeft;
}

void CRingPlayback::ClearRingIndices()
{
    // A halt belongs to the frames it followed.
    m_nHaltState = NO_HALT;
    m_FrameRingIndices.Clear();
    m_PictureRingIndices.Clear();
}

void CRingPlayback::Reposition(uint64_t nPosition, bool bWaitKeyFrames)
{
    CSingleLock lock(m_state.m_ReaderLock);
    ClearRingIndices();
    if (bWaitKeyFrames)
        SetWaitKeyFrames();
    m_nStepFrom = NO_STEP_FROM;
    m_state.SeekReader(m_pFrameCtrl, nPosition);
}

void CRingPlayback::RepositionForStep(uint64_t nPosition, int64_t nShownPosition)
{
    // The decoders ran ahead of the screen with the rings: a frame from the
    // picture on screen decoded on their references would show a mix of
    // later pictures. Each channel starts again at a key frame.
    CSingleLock lock(m_state.m_ReaderLock);
    Reposition(nPosition, true);
    m_nStepFrom = nShownPosition;
    m_nSlideTarget = NO_SLIDE_TARGET;
}

void CRingPlayback::SetWaitKeyFrames()
{
    if (!m_pFrameDecode)
        return;
    // Channel by channel: a decode in progress finishes first, and the next
    // frame of its channel then has to be a key frame.
    for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel)
    {
        CSingleLock lock(m_ChannelLock[nChannel]);
        m_pFrameDecode->m_bWaitKeyFrame[nChannel] = 1;
    }
}

PICTURE_INFO* CRingPlayback::SlideTo(uint64_t nTarget)
{
    m_state.m_nCurrentPos = static_cast<int64_t>(nTarget);
    {
        CSingleLock lock(m_state.m_ReaderLock);
        Reposition(nTarget, true);
        m_nSlideTarget = static_cast<int64_t>(nTarget);
    }
    m_state.m_bEndOfData = 0;
    m_state.m_nSpeed = 0;
    m_state.m_bAudioAllowed = 0;
    PICTURE_INFO* pPicture = g_PlayState == PLAYSTATE_PAUSE ? PreviewKeyFrame() : nullptr;
    if (pPicture)
    {
        m_state.m_nCurrentTime = pPicture->nTime;
        m_state.m_nLastVideoPos = pPicture->nPosition;
    }
    m_state.m_bRestartTiming = 1;
    return pPicture;
}

void CRingPlayback::ResumeAfterSeek(CChannelPlayback* pChannelModel)
{
    m_state.m_bEndOfData = 0;
    m_state.m_bAudioAllowed = 1;
    {
        // The frames read since the slider's last move are of the new place,
        // and the decoders may have taken some of them: emptied rings alone
        // would lose the rest, and a channel would go on from a gap in its
        // stream. Everything starts again from that place instead.
        CSingleLock lock(m_state.m_ReaderLock);
        if (m_nSlideTarget != NO_SLIDE_TARGET)
            Reposition(static_cast<uint64_t>(m_nSlideTarget), true);
        else
            ClearRingIndices();
        m_nSlideTarget = NO_SLIDE_TARGET;
    }
    m_state.m_bRestartTiming = 1;
    if (pChannelModel)
        pChannelModel->ResetChannelSync();
    if (m_state.m_hStepEvent)
        ::SetEvent(m_state.m_hStepEvent);
}

bool CRingPlayback::MakePreviewSlots()
{
    if (!m_PreviewFrame.pBuffer)
        m_PreviewFrame.pBuffer = new (std::nothrow) uint8_t[FRAME_BUFFER_SIZE];
    if (!m_PreviewPicture.pPixels && m_nPictureBufferSize > 0)
        m_PreviewPicture.pPixels = new (std::nothrow) uint8_t[m_nPictureBufferSize];
    return m_PreviewFrame.pBuffer && m_PreviewPicture.pPixels;
}

PICTURE_INFO* CRingPlayback::PreviewKeyFrame()
{
    if (!m_pFrameCtrl || !m_pFrameDecode || !MakePreviewSlots())
        return nullptr;
    FRAME_INFO& frame = m_PreviewFrame;
    PICTURE_INFO& picture = m_PreviewPicture;
    int nRead = FRAME_READ_END;
    {
        CSingleLock lock(m_state.m_ReaderLock);
        nRead = m_pFrameCtrl->ReadNextKeyFrame(frame);
    }
    if (nRead != FRAME_READ_OK || !IsChannelInRange(frame.nChannel))
        return nullptr;
    // The preview is to be shown: a picture only decoded (as back play's
    // frames before the one it shows are) would be left unfilled.
    frame.bFilled = 1;
    TakeFrameFields(frame, picture);
    const int nPayload = std::max(0, std::min<int>(frame.nPayloadLength, FRAME_BUFFER_SIZE - FILE_HEADER_SIZE));
    // The bank's lock as well: a bank whose channels share working state
    // decodes one frame at a time.
    CSingleLock lock(m_DecodeLock);
    return DecodeChannelFrame(frame.pBuffer, nPayload, frame.nChannel, picture, 0, 0, nullptr) ? &picture : nullptr;
}

std::string CRingPlayback::DescribeState() const
{
    const CDecodeWorkers::JOB_COUNTS jobs = m_decodeWorkers.CountJobs();
    const CRingStatus& frames = m_FrameRingIndices;
    const CRingStatus& pictures = m_PictureRingIndices;
    char szLine[512];
    std::snprintf(szLine, sizeof(szLine),
                  "state %d speed %d run %d | frame ring %d of %d, generation %u | picture ring %d of %d, "
                  "generation %u | workers %d: in flight %d, queued %d, decoding %d, done %d | end of data %d, "
                  "halt %d | delay %d us, pace due %lld us (now %lld), clock second %u, measure phase %d | "
                  "passes: reader %u, display %u, stale frames %u",
                  static_cast<int>(g_PlayState), static_cast<int>(m_state.m_nSpeed), static_cast<int>(m_state.m_bRun),
                  frames.GetCount(), frames.GetSize(), frames.GetGeneration(), pictures.GetCount(), pictures.GetSize(),
                  pictures.GetGeneration(), m_decodeWorkers.GetWorkerCount(), m_decodeWorkers.InFlight(), jobs.nQueued,
                  jobs.nDecoding, jobs.nDone, static_cast<int>(m_state.m_bEndOfData), static_cast<int>(m_nHaltState),
                  static_cast<int>(g_FrameDelay), static_cast<long long>(m_Stats.nPaceDueUs),
                  static_cast<long long>(NowUs()), static_cast<unsigned>(m_Stats.nClockSecond),
                  static_cast<int>(m_Stats.nMeasurePhase), static_cast<unsigned>(m_Stats.nReaderPasses),
                  static_cast<unsigned>(m_Stats.nDisplayPasses), static_cast<unsigned>(m_Stats.nStaleFrames));
    return szLine;
}

UINT CRingPlayback::RingReadThreadProc(LPVOID pParam)
{
    static_cast<CRingPlayback*>(pParam)->RingReadThread();
    return 1;
}

UINT CRingPlayback::RingDecodeThreadProc(LPVOID pParam)
{
    static_cast<CRingPlayback*>(pParam)->RingDecodeThread();
    return 1;
}

UINT CRingPlayback::DisplayThreadProc(LPVOID pParam)
{
    static_cast<CRingPlayback*>(pParam)->DisplayThread();
    return 1;
}

void CRingPlayback::HaltAt(int32_t nState)
{
    // What was read before is still on its way to the screen: the display
    // pauses once both rings are drained.
    m_nHaltState = nState;
    m_state.WaitStop(RING_POLL_MS);
}

bool CRingPlayback::DrainedHalt()
{
    int32_t nHalt = m_nHaltState;
    if (nHalt == NO_HALT)
        return false;
    if (g_PlayState != nHalt)
    {
        // A command came since: the reader decides afresh in the new state.
        m_nHaltState.compare_exchange_strong(nHalt, NO_HALT);
        return false;
    }
    if (!PipelineEmpty())
        return false;
    PauseFrom(nHalt);
    m_nHaltState.compare_exchange_strong(nHalt, NO_HALT);
    return true;
}

// ---------------------------------------------------------------------------
// Ring reader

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

bool CRingPlayback::FramesDecoded() const
{
    // In the order a frame moves: it counts in flight before it leaves the
    // frame ring, and its picture is published before it stops counting.
    return m_FrameRingIndices.IsEmpty() && m_decodeWorkers.InFlight() == 0;
}

bool CRingPlayback::PipelineEmpty() const
{
    return FramesDecoded() && m_PictureRingIndices.IsEmpty();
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
    RING_TICKET ticket;
    if (!m_FrameRingIndices.BeginWrite(ticket))
    {
        m_state.WaitStop(RING_POLL_MS);
        return;
    }
    // After a failed read the slot holds a stale or half-read frame: nothing
    // is published, the step ends in pause.
    bool bOnScreen = false;
    const int nResult = ReadInto(ticket,
                                 [&](FRAME_INFO& frame)
                                 {
                                     const int nRead = m_pFrameCtrl->ReadNextFrame(frame);
                                     // The picture on screen is where the step goes on from.
                                     bOnScreen = nRead == FRAME_READ_OK && frame.nHeaderOffset <= m_nStepFrom;
                                     m_nStepFrom = NO_STEP_FROM;
                                     return nRead;
                                 });
    if (nResult == READ_STALE)
        return;
    if (nResult != FRAME_READ_OK)
    {
        HaltAt(nState);
        return;
    }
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
    if (!m_FrameRingIndices.BeginWrite(ticket))
    {
        m_state.WaitStop(RING_POLL_MS);
        return;
    }
    const int nResult = ReadInto(ticket, [&](FRAME_INFO& frame) { return m_pFrameCtrl->ReadPrevKeyFrame(frame); });
    if (nResult == READ_STALE)
        return;
    if (nResult != FRAME_READ_OK)
    {
        HaltAt(nState);
        return;
    }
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
    if (!m_FrameRingIndices.BeginWrite(ticket))
    {
        m_state.WaitStop(RING_POLL_MS);
        return;
    }
    const int nResult = ReadInto(ticket, [&](FRAME_INFO& frame) { return m_pFrameCtrl->ReadPrevFrame(frame); });
    if (nResult == READ_STALE)
        return;
    if (nResult != FRAME_READ_OK)
    {
        HaltAt(nState);
        return;
    }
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

// ---------------------------------------------------------------------------
// Ring decode thread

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

// ---------------------------------------------------------------------------
// Display thread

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
    RING_PACE_CLOCK paceClock;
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
            if (!m_state.m_bUnpaced && !PaceDelay(RingPaceWait(paceClock, NowUs(), delay.nMicroseconds)))
                RestartRingPace(paceClock);
            break;
        }
        case RING_DISPLAY_UNPACED:
        case RING_DISPLAY_STEP:
            m_state.m_bRestartTiming = 1;
            RestartRingPace(paceClock);
            break;
        case RING_DISPLAY_IDLE:
            RestartRingPace(paceClock);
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
