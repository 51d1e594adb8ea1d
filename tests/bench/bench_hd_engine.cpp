// Playback benchmark of the high-definition engine (not a test): plays one
// backup forward at normal speed with the engine's own threads and a draw
// callback that only counts, until the ReadFile thread reports the end of the
// data and every channel has shown what its ring held. Prints per channel the
// pictures delivered per second of playing, the video frames that never came
// out as a picture, and the process's CPU use over the run.
//
// Usage: bench_hd_engine BACKUP SECONDS_OF_DATA VIDEO_FRAMES_PER_CHANNEL
#include "tessaly_hd/engine/frame_ctrl.h"
#include "tests/bench/bench_cpu.h"
#include "tests/bench/bench_hd_engine_run.h"

#include <atomic>
#include <cstdio>
#include <cwchar>

using bench_cpu::CpuSeconds;
using hd_engine_run::g_bEnded;

namespace
{

std::atomic<uint32_t> g_nPictures[HD_MAX_CHANNELS];

int OnDraw(void* pWindow, PICTURE_DESC* pPicture, int*)
{
    if (pPicture)
        ++g_nPictures[reinterpret_cast<intptr_t>(pWindow)];
    return 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4)
    {
        std::fwprintf(stderr, L"usage: bench_hd_engine BACKUP SECONDS VIDEO_FRAMES_PER_CHANNEL\n");
        return 2;
    }
    const int nFramesPerChannel = _wtoi(argv[3]);
    CFrameCtrl engine;
    hd_engine_run::WatchForTheEnd(engine);
    for (int i = 0; i < HD_MAX_CHANNELS; ++i)
        engine.Set_DrawCallback(i, reinterpret_cast<void*>(static_cast<intptr_t>(i)), OnDraw);
    engine.Set_ChannelCount(HD_MAX_CHANNELS);

    LARGE_INTEGER frequency, start, end;
    ::QueryPerformanceFrequency(&frequency);
    const double fCpuStart = CpuSeconds();
    ::QueryPerformanceCounter(&start);
    engine.Open_File(argv[1]);
    // The end of the data is reported when the last frame is read; the rings
    // then still hold up to five frames a channel, a fifth of a second.
    uint32_t nLast = 0;
    for (;;)
    {
        ::Sleep(200);
        uint32_t nTotal = 0;
        for (auto& n : g_nPictures)
            nTotal += n.load();
        if (g_bEnded && nTotal == nLast)
            break;
        nLast = nTotal;
    }
    ::QueryPerformanceCounter(&end);
    const double fWall = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
    const double fCpu = CpuSeconds() - fCpuStart;
    engine.Shutdown();

    uint32_t nTotal = 0;
    for (int i = 0; i < HD_MAX_CHANNELS; ++i)
    {
        const uint32_t n = g_nPictures[i].load();
        nTotal += n;
        std::wprintf(L"channel %2d: %.1f pictures/s, %d frames dropped\n", i, n / fWall,
                     nFramesPerChannel - static_cast<int>(n));
    }
    std::wprintf(L"all channels: %u pictures in %.2f s (%.1f/s), %d dropped, CPU %.0f %% of one core\n", nTotal, fWall,
                 nTotal / fWall, HD_MAX_CHANNELS * nFramesPerChannel - static_cast<int>(nTotal), 100.0 * fCpu / fWall);
    return 0;
}
