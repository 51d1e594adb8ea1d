// The ring model's set-up, its start and stop, and what the user-interface
// thread does to the running threads: the repositions of a seek or a step,
// the slider's preview, and a report of where playback stands. The threads
// themselves are in ring_reader.cpp, ring_decode.cpp and ring_display.cpp.
#include "orvend_viewer/engine/ring_playback.h"

#include "afx/afx_joinable_thread.h"
#include "afx/afx_output.h"
#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/engine/channel_playback.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/frame_decode.h"
#include "orvend_viewer/engine/play_state.h"
#include "orvend_viewer/engine/ring_playback_shared.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <new>

using ring_engine::RING_POLL_MS;

std::atomic<int32_t> g_FrameDelay {0};

namespace
{

// Jobs per decode worker. The pictures are published in the order the frames
// were read, so a picture that is slow to decode holds back every one read
// after it: the jobs must reach past it, to the frames of other channels
// (sound frames among them) and into the next round of the channels.
constexpr int JOBS_PER_WORKER = 6;
// The decode workers' pixel buffers may take this much memory in all: each is
// as large as a picture ring slot, and 1080p slots for every job would crowd
// a 32-bit address space. Only a frame being made into a picture holds one.
constexpr uint64_t DEFAULT_JOB_PICTURE_BUDGET = UINT64_C(192) << 20;

// The processors the process may run on: a machine's busy users may keep a
// program to some of its cores (and Wine reports all of the machine's
// processors whatever the process may use). More workers than that only take
// turns on the same cores.
int ProcessorCount()
{
    DWORD_PTR nProcess = 0;
    DWORD_PTR nSystem = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &nProcess, &nSystem) && nProcess)
        return static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(nProcess).count());
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

} // namespace

CRingPlayback::CRingPlayback(CPlaybackState& state)
    : m_FrameRing(), m_nFrameRecordSize(), m_PictureRing(), m_PreviewFrame(), m_PreviewPicture(), m_nPictureRingSize(0),
      m_nPictureBufferSize(0), m_FrameRingIndices(FRAME_RING_SIZE), m_PictureRingIndices(PICTURE_RING_MAX),
      m_pRingReadThread(nullptr), m_pRingDecodeThread(nullptr), m_pDisplayThread(nullptr),
      m_nDecodeWorkers(DECODE_WORKERS_PER_PROCESSOR), m_nDecodeBufferBudget(DEFAULT_JOB_PICTURE_BUDGET), m_state(state),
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
    int nWorkers =
        std::min(m_nDecodeWorkers == DECODE_WORKERS_PER_PROCESSOR ? ProcessorCount() : m_nDecodeWorkers, MAX_CHANNELS);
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
        pChannelModel->ResumeAfterSlider();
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
                  static_cast<long long>(PaceNowUs()), static_cast<unsigned>(m_Stats.nClockSecond),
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
