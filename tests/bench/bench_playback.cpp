// Measures playback end to end: the real reader, decoders, playback threads
// and display control play one backup as fast as the data allows (the pacing
// waits switched off), in whichever draw mode the control chooses (DirectDraw,
// forced by VIEWER_CHILD_PRESENTS=1, or GDI, the default under Wine). Beside it, the decoding alone of
// the very same video frames, read into memory first, on the threads the
// model decodes on: for the ring model one decoder bank, each channel on a
// thread of its own when the playback had decode workers (what any spread of
// the channels over workers could decode at best; the channels' streams may
// cost very different times) and all on one thread when it had none, its
// pictures made at the size the display shows a channel at, as the
// playback's are; for the per-channel model one decoder per channel on a
// thread of its own.
// Pictures are counted where they reach the screen: in GDI mode each draw
// puts its picture there; in DirectDraw mode the playback threads hand their
// pictures to the window's thread, which shows them, and a picture that a
// newer one of its channel replaced before it was shown is dropped. Both
// clocks run from the first picture to the last (the playback's: the first
// and the last put on the screen), so the start of the threads and the open
// are left out of both.
// Each round plays the backup once and decodes it once; each figure keeps its
// fastest round. One line per model run:
//   name model draw channels pictures drawn dropped drawn_fps decode_fps drawn/decode realtime draw_ms
// drawn/decode is drawn_fps over decode_fps (0.909: drawing and pacing cost
// 10 % over decoding); realtime is drawn_fps over 25 fps for every channel;
// draw_ms is the time in the control's Draw per picture handed to it; cpu_ms
// and decode_cpu_ms the process's CPU time per picture shown or decoded.
// A run that hands over fewer pictures than the backup has video frames fails.
//
// Usage: bench_playback.exe BACKUP NAME [ROUNDS]   (default 2 rounds; NAME
// only labels the line)
// BENCH_RING_DECODE_WORKERS=N sets the ring model's decode workers (default:
// one per processor; 1: the decode thread decodes alone).
#include "afx/cwnd.h"
#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/engine/channel_playback.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/frame_decode.h"
#include "orvend_viewer/engine/h264_decoder.h"
#include "orvend_viewer/engine/play_state.h"
#include "orvend_viewer/engine/ring_playback.h"
#include "orvend_viewer/ui/draw_ctrl.h"
#include "tests/bench/bench_cpu.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// The recorders' frame rate: a channel at this rate plays in real time.
constexpr double REAL_TIME_FPS = 25.0;
// The display control's client area: a 4:3 video area as the main window has.
constexpr int CONTROL_WIDTH = 1280;
constexpr int CONTROL_HEIGHT = 960;
// A run in which no picture was drawn for this long has stalled.
constexpr ULONGLONG STALL_MS = 15000;
// Slack FFmpeg may read past a payload's end.
constexpr size_t PAYLOAD_SLACK = 64;

int64_t Now()
{
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

double Seconds(int64_t nTicks)
{
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(nTicks) / static_cast<double>(frequency.QuadPart);
}

// One video frame of the backup: its header and payload, then zeroed slack.
struct VIDEO_FRAME
{
    std::vector<uint8_t> record;
    int nPayloadLength;
    int nChannel;
    int nFrameType;
};

// What a playback or a decoding run measured: pictures, and the time from the
// first to the last.
struct RUN
{
    uint64_t nPictures = 0;
    int64_t nFirst = 0;
    int64_t nLast = 0;
    int64_t nDrawTicks = 0;   // in the display control, for the pictures handed to it
    uint64_t nHanded = 0;     // pictures handed to the display control
    uint64_t nDropped = 0;    // handed over, and replaced by a newer one before they were shown
    double fCpuSeconds = 0.0; // the process's, from the start of the threads to the last picture

    double CpuMsPerPicture() const { return nPictures ? 1000.0 * fCpuSeconds / static_cast<double>(nPictures) : 0.0; }

    // Pictures per second after the first: the first only starts the clock.
    double FramesPerSecond() const
    {
        const double fSeconds = Seconds(nLast - nFirst);
        return nPictures > 1 && fSeconds > 0.0 ? static_cast<double>(nPictures - 1) / fSeconds : 0.0;
    }
};

bool ReadVideoFrames(const wchar_t* pszPath, std::vector<VIDEO_FRAME>& frames, int& nChannels)
{
    CFrameCtrl reader(pszPath);
    if (!reader.Open())
    {
        std::fwprintf(stderr, L"cannot open %ls\n", pszPath);
        return false;
    }
    std::vector<uint8_t> buffer(FRAME_BUFFER_SIZE + PAYLOAD_SLACK);
    FRAME_INFO frame {};
    frame.pBuffer = buffer.data();
    bool bSeen[MAX_CHANNELS] = {};
    while (reader.ReadNextFrame(frame) == FRAME_READ_OK)
    {
        if (frame.nFrameType >= FRAME_TYPE_AUDIO || !IsChannelInRange(frame.nChannel) || frame.nPayloadLength <= 0 ||
            static_cast<uint32_t>(frame.nPayloadLength) > FRAME_BUFFER_SIZE - FILE_HEADER_SIZE)
            continue;
        VIDEO_FRAME video;
        video.record.assign(buffer.begin(), buffer.begin() + FILE_HEADER_SIZE + frame.nPayloadLength);
        video.record.resize(video.record.size() + PAYLOAD_SLACK, 0);
        video.nPayloadLength = frame.nPayloadLength;
        video.nChannel = frame.nChannel;
        video.nFrameType = frame.nFrameType;
        frames.push_back(std::move(video));
        bSeen[frame.nChannel] = true;
    }
    nChannels = static_cast<int>(std::count(std::begin(bSeen), std::end(bSeen), true));
    return !frames.empty();
}

// The first and the last picture of a decoding run over several threads.
class CDecodeClock
{
public:
    void Count()
    {
        ++m_nPictures;
        const int64_t nNow = Now();
        int64_t nNone = 0;
        m_nFirst.compare_exchange_strong(nNone, nNow);
        int64_t nSeen = m_nLast;
        while (nNow > nSeen && !m_nLast.compare_exchange_weak(nSeen, nNow))
        {
        }
    }
    RUN Result() const
    {
        RUN run;
        run.nPictures = m_nPictures;
        run.nFirst = m_nFirst;
        run.nLast = m_nLast;
        return run;
    }

private:
    std::atomic<uint64_t> m_nPictures {0};
    std::atomic<int64_t> m_nFirst {0};
    std::atomic<int64_t> m_nLast {0};
};

// The ring model's decoding alone: the bank of the device type, its channels
// spread over nThreads threads, each into a record as large as a display-ring
// slot, made at the size the playback's display showed the channels at (0:
// the decoder's own).
RUN DecodeRing(const std::vector<VIDEO_FRAME>& frames, int nDeviceType, int nThreads, int32_t nShownWidth,
               int32_t nShownHeight)
{
    const DISPLAY_TRAITS& display = GetDeviceTraits(nDeviceType).display;
    CFrameDecode bank(nDeviceType);
    if (!bank.Init(display.nDecodeWidth, display.nDecodeHeight))
        return RUN {};
    nThreads = std::max(1, nThreads);
    CDecodeClock clock;
    std::atomic<bool> bGo {false};
    std::vector<std::thread> threads;
    for (int nThread = 0; nThread < nThreads; ++nThread)
    {
        threads.emplace_back(
            [&, nThread]
            {
                std::vector<uint8_t> pixels(static_cast<size_t>(display.nDecodeWidth) * display.nDecodeHeight * 4);
                PICTURE_INFO picture;
                while (!bGo)
                    std::this_thread::yield();
                for (const VIDEO_FRAME& frame : frames)
                {
                    if (frame.nChannel % nThreads != nThread)
                        continue;
                    InitPictureInfo(picture);
                    picture.pPixels = pixels.data();
                    picture.nFrameType = frame.nFrameType;
                    picture.bFilled = 1;
                    if (bank.Decode(frame.record.data(), frame.nPayloadLength, frame.nChannel, picture, nShownWidth,
                                    nShownHeight))
                        clock.Count();
                }
            });
    }
    const double fCpuStart = bench_cpu::CpuSeconds();
    bGo = true;
    for (std::thread& thread : threads)
        thread.join();
    RUN run = clock.Result();
    run.fCpuSeconds = bench_cpu::CpuSeconds() - fCpuStart;
    return run;
}

// The per-channel model's decoding alone: each channel's frames on a thread
// of its own with its own decoder, all started together.
RUN DecodeChannels(const std::vector<VIDEO_FRAME>& frames, int nDeviceType)
{
    const DISPLAY_TRAITS& display = GetDeviceTraits(nDeviceType).display;
    std::vector<std::unique_ptr<CH264Decoder>> decoders;
    for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel)
    {
        decoders.push_back(std::make_unique<CH264Decoder>());
        if (!decoders.back()->Init(display.nChannelDecodeWidth, display.nChannelDecodeHeight))
            return RUN {};
    }
    CDecodeClock clock;
    std::atomic<bool> bGo {false};
    std::vector<std::thread> threads;
    for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel)
    {
        threads.emplace_back(
            [&, nChannel]
            {
                while (!bGo)
                    std::this_thread::yield();
                CH264Decoder& decoder = *decoders[nChannel];
                for (const VIDEO_FRAME& frame : frames)
                {
                    if (frame.nChannel != nChannel)
                        continue;
                    if (decoder.DecodeRaw(frame.record.data() + FILE_HEADER_SIZE, frame.nPayloadLength))
                        clock.Count();
                }
            });
    }
    const double fCpuStart = bench_cpu::CpuSeconds();
    bGo = true;
    for (std::thread& thread : threads)
        thread.join();
    RUN run = clock.Result();
    run.fCpuSeconds = bench_cpu::CpuSeconds() - fCpuStart;
    return run;
}

// Hands every picture on to the display control and counts the video
// pictures drawn, with the times of the first and the last.
class CCountingTarget : public IPictureTarget
{
public:
    explicit CCountingTarget(CDrawCtrl& draw) : m_draw(draw) {}

    int Draw(PICTURE_INFO* pPicture) override
    {
        const int64_t nStart = Now();
        const int nResult = m_draw.Draw(pPicture);
        if (pPicture->pPixels && pPicture->nFrameType < FRAME_TYPE_AUDIO)
        {
            const int64_t nNow = Now();
            m_nDrawTicks += nNow - nStart;
            int64_t nNone = 0;
            m_nFirst.compare_exchange_strong(nNone, nNow);
            int64_t nSeen = m_nLast;
            while (nNow > nSeen && !m_nLast.compare_exchange_weak(nSeen, nNow))
            {
            }
            ++m_nDrawn;
        }
        return nResult;
    }
    int IsSingleView() const override { return m_draw.IsSingleView(); }
    int GetSingleChannel() const override { return m_draw.GetSingleChannel(); }
    int64_t GetLastDrawnPos() const override { return m_draw.GetLastDrawnPos(); }
    bool GetShownSize(int nChannel, int32_t& nWidth, int32_t& nHeight) const override
    {
        return m_draw.GetShownSize(nChannel, nWidth, nHeight);
    }

    RUN Result() const
    {
        RUN run;
        run.nPictures = m_nDrawn;
        run.nFirst = m_nFirst;
        run.nLast = m_nLast;
        run.nDrawTicks = m_nDrawTicks;
        return run;
    }
    uint64_t Drawn() const { return m_nDrawn; }

private:
    CDrawCtrl& m_draw;
    std::atomic<uint64_t> m_nDrawn {0};
    std::atomic<int64_t> m_nFirst {0};
    std::atomic<int64_t> m_nLast {0};
    std::atomic<int64_t> m_nDrawTicks {0};
};

// The CPU time of each thread of this process that runs now, in seconds,
// by thread id.
std::vector<std::pair<DWORD, double>> ThreadCpuSeconds()
{
    std::vector<std::pair<DWORD, double>> threads;
    const HANDLE hSnapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry {};
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = ::Thread32First(hSnapshot, &entry); bMore; bMore = ::Thread32Next(hSnapshot, &entry))
    {
        if (entry.th32OwnerProcessID != ::GetCurrentProcessId())
            continue;
        const HANDLE hThread = ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        FILETIME created, exited, kernel, user;
        if (hThread && ::GetThreadTimes(hThread, &created, &exited, &kernel, &user))
            threads.emplace_back(entry.th32ThreadID,
                                 bench_cpu::FileTimeSeconds(kernel) + bench_cpu::FileTimeSeconds(user));
        if (hThread)
            ::CloseHandle(hThread);
    }
    ::CloseHandle(hSnapshot);
    return threads;
}

// On standard error, as a "#" line: where the process's CPU time went while
// it played, per picture shown: the threads named in named (thread id,
// name; several may share a name and are added up), the window's thread, and
// each other thread, the busiest first.
void PrintThreadProfile(const std::vector<std::pair<DWORD, const char*>>& named, uint64_t nPictures)
{
    if (!nPictures)
        return;
    std::vector<std::pair<const char*, double>> sums;
    std::vector<double> others;
    for (const auto& [nId, fSeconds] : ThreadCpuSeconds())
    {
        const char* pszName = nId == ::GetCurrentThreadId() ? "window thread" : nullptr;
        for (const auto& [nNamedId, pszNamed] : named)
            if (nNamedId == nId)
                pszName = pszNamed;
        const double fMs = 1000.0 * fSeconds / static_cast<double>(nPictures);
        if (!pszName)
        {
            others.push_back(fMs);
            continue;
        }
        auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& sum) { return sum.first == pszName; });
        if (it == sums.end())
            sums.emplace_back(pszName, fMs);
        else
            it->second += fMs;
    }
    std::sort(others.rbegin(), others.rend());
    std::fprintf(stderr, "# CPU ms per picture shown, by thread:");
    for (const auto& [pszName, fMs] : sums)
        std::fprintf(stderr, " %s %.2f;", pszName, fMs);
    std::fprintf(stderr, " %zu other threads", others.size());
    for (const double fMs : others)
        std::fprintf(stderr, " %.2f", fMs);
    std::fprintf(stderr, "\n");
}

void PumpMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Runs the window's messages until nExpected pictures were handed to the
// display control and each of them is on the screen or was replaced by a
// newer one before it got there; false when drawing stalled first.
bool WaitForPictures(const CCountingTarget& target, const CDrawCtrl& draw, uint64_t nExpected)
{
    uint64_t nSeen = 0;
    ULONGLONG nProgress = ::GetTickCount64();
    for (;;)
    {
        PumpMessages();
        const CDrawCtrl::SCREEN_COUNTS counts = draw.GetScreenCounts();
        const uint64_t nDrawn = target.Drawn() + counts.nShown + counts.nReplaced;
        if (target.Drawn() >= nExpected && counts.nShown + counts.nReplaced >= target.Drawn())
            return true;
        if (nDrawn != nSeen)
        {
            nSeen = nDrawn;
            nProgress = ::GetTickCount64();
        }
        else if (::GetTickCount64() - nProgress > STALL_MS)
        {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// The division that shows the channels: 4, 16 or 20 windows.
int DivisionFor(int nChannels)
{
    if (nChannels <= 4)
        return 0;
    return nChannels <= 16 ? 8 : 10;
}

struct PLAY_RESULT
{
    RUN run;
    int nDrawMode = DRAW_GDI;
    int nDecodeThreads = 1;  // one per channel when the ring model had decode workers, or 1
    int32_t nShownWidth = 0; // the size the display asked the channels' pictures at; 0 when it did not
    int32_t nShownHeight = 0;
    bool bComplete = false;
};

// One playback of the whole backup through the model its device type uses.
PLAY_RESULT Play(const wchar_t* pszPath, uint64_t nExpected, int nChannels, CWnd& host)
{
    PLAY_RESULT result;
    CFrameCtrl reader(pszPath);
    CPlaybackState state;
    if (!reader.Open() || !state.CreateEvents())
        return result;
    const int nDeviceType = reader.m_nDeviceType;
    state.SetBackup(nDeviceType, reader.m_nChannelCount, reader.m_bHeaderV2);
    state.m_bSound = 0;
    state.m_bUnpaced = 1;

    std::unique_ptr<CDrawCtrl> pDraw = reader.m_bHeaderV2 ? std::make_unique<CDrawCtrl>(reader.m_BkInfoV2, nDeviceType)
                                                          : std::make_unique<CDrawCtrl>(reader.m_BkInfoV1, nDeviceType);
    // The border takes one pixel on each side.
    const RECT rc {0, 0, CONTROL_WIDTH + 2, CONTROL_HEIGHT + 2};
    if (!pDraw->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, rc, &host, 0))
        return result;
    for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel)
    {
        wchar_t szTitle[16];
        std::swprintf(szTitle, 16, L"CH%d", nChannel + 1);
        pDraw->m_strChannelName[nChannel] = szTitle;
    }
    pDraw->SetDivision(DivisionFor(nChannels));
    PumpMessages();
    result.nDrawMode = pDraw->m_nDrawMode;
    if (!pDraw->GetShownSize(0, result.nShownWidth, result.nShownHeight))
        result.nShownWidth = result.nShownHeight = 0;
    CCountingTarget target(*pDraw);

    g_FrameDelay = 0;
    const double fCpuStart = bench_cpu::CpuSeconds();
    if (GetDeviceTraits(nDeviceType).display.nPlayModel == PLAY_MODEL_PER_CHANNEL)
    {
        CChannelPlayback model(state);
        model.Attach(&reader, &target, nullptr);
        model.ResetForOpen();
        if (model.InitDecoders(nDeviceType) && model.StartPlayThreads())
        {
            result.bComplete = WaitForPictures(target, *pDraw, nExpected);
            std::vector<std::pair<DWORD, const char*>> named {
                {::GetThreadId(model.GetQueueReadThreadHandle()), "queue reader"}};
            for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel)
                named.emplace_back(::GetThreadId(model.GetChannelThreadHandle(nChannel)), "channel threads");
            PrintThreadProfile(named, pDraw->GetScreenCounts().nShown);
        }
        model.StopPlayThreads();
    }
    else
    {
        CRingPlayback ring(state);
        // For a comparison in one run: 1 decodes on the decode thread alone.
        if (const char* pszWorkers = std::getenv("BENCH_RING_DECODE_WORKERS"))
            ring.SetDecodeWorkers(std::atoi(pszWorkers));
        ring.Attach(&reader, &target, nullptr, host.m_hWnd);
        if (ring.CreateBuffers(nDeviceType) && ring.CreateDecoderBank(nDeviceType) && ring.StartPlayThreads())
        {
            result.nDecodeThreads = ring.GetDecodeWorkerCount() > 0 ? nChannels : 1;
            result.bComplete = WaitForPictures(target, *pDraw, nExpected);
            // Busy workers on average over the playing time: as many as
            // there are when decoding holds the playback back.
            const CDrawCtrl::SCREEN_COUNTS counts = pDraw->GetScreenCounts();
            const double fPlayed = Seconds(counts.nLastShown - counts.nFirstShown);
            std::fprintf(stderr,
                         "# %d decode workers: %u frames to them, %u lone frames on the decode thread; "
                         "%.2f workers busy on average\n",
                         ring.GetDecodeWorkerCount(), ring.m_Stats.nWorkerJobs.load(),
                         ring.m_Stats.nInlineDecodes.load(),
                         fPlayed > 0.0 ? static_cast<double>(ring.m_Stats.nWorkerBusyUs.load()) / 1e6 / fPlayed : 0.0);
            // Each thread's share of the playing time, by stage.
            const auto share = [&](const std::atomic<uint64_t>& nUs)
            { return fPlayed > 0.0 ? static_cast<double>(nUs.load()) / 1e6 / fPlayed : 0.0; };
            std::fprintf(stderr,
                         "# share of the playing time: reader %.2f reading, %.2f waiting for room; "
                         "decode thread %.2f dispatching, %.2f waiting for a worker, %.2f waiting for room; "
                         "display %.2f drawing, %.2f waiting for a picture\n",
                         share(ring.m_Stats.nReadUs), share(ring.m_Stats.nReadFullUs), share(ring.m_Stats.nDispatchUs),
                         share(ring.m_Stats.nDispatchWaitUs), share(ring.m_Stats.nDispatchFullUs),
                         share(ring.m_Stats.nDisplayDrawUs), share(ring.m_Stats.nDisplayEmptyUs));
            PrintThreadProfile({}, counts.nShown);
        }
        ring.StopPlayThreads();
    }
    // Counted where the pictures reach the screen: in DirectDraw mode the
    // window's thread shows what the playback threads handed over, and a
    // newer picture of a channel replaces one not yet shown.
    const RUN handed = target.Result();
    result.run.fCpuSeconds = bench_cpu::CpuSeconds() - fCpuStart;
    const CDrawCtrl::SCREEN_COUNTS counts = pDraw->GetScreenCounts();
    result.run.nPictures = counts.nShown;
    result.run.nFirst = counts.nFirstShown;
    result.run.nLast = counts.nLastShown;
    result.run.nDrawTicks = handed.nDrawTicks;
    result.run.nHanded = handed.nPictures;
    result.run.nDropped = counts.nReplaced;
    pDraw->DestroyWindow();
    PumpMessages();
    return result;
}

bool ParseRounds(const wchar_t* pszText, int& nRounds)
{
    wchar_t* pEnd = nullptr;
    const long nValue = std::wcstol(pszText, &pEnd, 10);
    if (pEnd == pszText || *pEnd != L'\0' || nValue < 1 || nValue > 100)
        return false;
    nRounds = static_cast<int>(nValue);
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    int nRounds = 2;
    if ((argc != 3 && argc != 4) || (argc == 4 && !ParseRounds(argv[3], nRounds)))
    {
        std::fprintf(stderr, "usage: bench_playback BACKUP NAME [ROUNDS]\n");
        return 2;
    }
    const wchar_t* pszPath = argv[1];

    std::vector<VIDEO_FRAME> frames;
    int nChannels = 0;
    if (!ReadVideoFrames(pszPath, frames, nChannels))
        return 1;
    CFrameCtrl probe(pszPath);
    if (!probe.Open())
        return 1;
    const int nDeviceType = probe.m_nDeviceType;
    const bool bChannelModel = GetDeviceTraits(nDeviceType).display.nPlayModel == PLAY_MODEL_PER_CHANNEL;

    bench_cpu::PrintProcessors();
    CWnd host;
    if (!host.CreateEx(0, nullptr, L"bench_playback", WS_POPUP | WS_VISIBLE, 0, 0, CONTROL_WIDTH + 2,
                       CONTROL_HEIGHT + 2, nullptr, nullptr))
    {
        std::fprintf(stderr, "cannot create the host window\n");
        return 1;
    }
    PumpMessages();

    PLAY_RESULT best;
    RUN bestDecode;
    for (int nRound = 0; nRound < nRounds; ++nRound)
    {
        const PLAY_RESULT played = Play(pszPath, frames.size(), nChannels, host);
        if (!played.bComplete)
        {
            std::fprintf(stderr, "round %d: %llu of %u pictures handed over before playback stalled\n", nRound + 1,
                         static_cast<unsigned long long>(played.run.nHanded), static_cast<unsigned>(frames.size()));
            return 1;
        }
        if (played.run.FramesPerSecond() > best.run.FramesPerSecond())
            best = played;
        const RUN decoded = bChannelModel ? DecodeChannels(frames, nDeviceType)
                                          : DecodeRing(frames, nDeviceType, played.nDecodeThreads, played.nShownWidth,
                                                       played.nShownHeight);
        if (decoded.nPictures < frames.size())
        {
            std::fprintf(stderr, "round %d: %llu of %u frames decoded\n", nRound + 1,
                         static_cast<unsigned long long>(decoded.nPictures), static_cast<unsigned>(frames.size()));
            return 1;
        }
        if (decoded.FramesPerSecond() > bestDecode.FramesPerSecond())
            bestDecode = decoded;
    }
    host.DestroyWindow();

    const double fDrawn = best.run.FramesPerSecond();
    const double fDecoded = bestDecode.FramesPerSecond();
    const double fDrawMs =
        best.run.nHanded ? Seconds(best.run.nDrawTicks) * 1000.0 / static_cast<double>(best.run.nHanded) : 0.0;
    std::printf("# name model draw channels pictures drawn dropped drawn_fps decode_fps drawn/decode realtime "
                "draw_ms cpu_ms decode_cpu_ms\n");
    std::printf("%ls %s %s %d %u %llu %llu %.1f %.1f %.3f %.3f %.2f %.2f %.2f\n", argv[2],
                bChannelModel ? "channel" : "ring", best.nDrawMode == DRAW_DDRAW ? "ddraw" : "gdi", nChannels,
                static_cast<unsigned>(frames.size()), static_cast<unsigned long long>(best.run.nPictures),
                static_cast<unsigned long long>(best.run.nDropped), fDrawn, fDecoded,
                fDecoded > 0.0 ? fDrawn / fDecoded : 0.0, fDrawn / (nChannels * REAL_TIME_FPS), fDrawMs,
                best.run.CpuMsPerPicture(), bestDecode.CpuMsPerPicture());
    return 0;
}
