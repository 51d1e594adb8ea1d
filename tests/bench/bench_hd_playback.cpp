// End-to-end playback benchmark of the high-definition viewer (not a test):
// the real engine plays a backup forward at normal speed, with sound, into
// real channel tiles laid out as the program lays them out (a 4 x 4, 2 x 2
// or single full-size view of the program's 1078 x 630 picture area), each
// tile drawing its caption and picture on its channel's decode thread. The
// tiles draw the way this platform's start-up decision chooses (GDI under
// Wine, unless VIEWER_CHILD_PRESENTS=1 forces Direct3D). With "null" the same
// engine hands its pictures to a callback that only counts: the decode-only
// figure of the same backup. Counts the pictures a tile drew over a fixed
// wall-clock window (or until the data ends) and prints them per second, the
// real-time factor against 30 pictures a second for every visible channel,
// and the process's CPU use, in all and for each picture drawn.
//
// Usage: bench_hd_playback BACKUP CHANNELS LAYOUT SECONDS tiles|null
//   LAYOUT: 16, 4 or 1 (1: channel 1 alone, at full size)
#include "afx/cwnd.h"
#include "shared/core/backup_format.h"
#include "shared/window/child_presents.h"
#include "tessaly_hd/engine/frame_ctrl.h"
#include "tessaly_hd/ui/channel_wnd.h"
#include "tests/bench/bench_cpu.h"
#include "tests/bench/bench_hd_engine_run.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>

using bench_cpu::CpuSeconds;
using hd_engine_run::g_bEnded;

namespace
{

constexpr int PICTURE_AREA_LEFT = 200;
constexpr int PICTURE_AREA_TOP = 30;
constexpr int PICTURE_AREA_WIDTH = 1078;
constexpr int PICTURE_AREA_HEIGHT = 630;
constexpr DWORD TILE_STYLE = 0x50800008; // child, visible, thin border
constexpr double RECORDED_RATE = 30.0;

struct Counter
{
    CChannelWnd* pTile = nullptr;
    std::atomic<uint32_t> nDrawn {0};
};

Counter g_Counters[HD_MAX_CHANNELS];

int OnDraw(void* pWindow, PICTURE_DESC* pPicture, int* pStatus)
{
    Counter* pCounter = static_cast<Counter*>(pWindow);
    if (!pCounter->pTile)
    {
        if (pPicture)
            ++pCounter->nDrawn;
        return 1;
    }
    const int nResult = CChannelWnd::GetDrawCallback()(pCounter->pTile, pPicture, pStatus);
    if (pPicture && nResult == 1 && pCounter->pTile->m_bVisible)
        ++pCounter->nDrawn;
    return nResult;
}

double Now()
{
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

uint32_t TotalDrawn()
{
    uint32_t nTotal = 0;
    for (Counter& c : g_Counters)
        nTotal += c.nDrawn.load();
    return nTotal;
}

void Pump()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 6)
    {
        std::fwprintf(stderr, L"usage: bench_hd_playback BACKUP CHANNELS LAYOUT SECONDS tiles|null\n");
        return 2;
    }
    const int nChannels = _wtoi(argv[2]);
    const int nLayout = _wtoi(argv[3]);
    const double fWindow = _wtof(argv[4]);
    const bool bTiles = std::wcscmp(argv[5], L"tiles") == 0;
    if (nChannels < 1 || nChannels > HD_MAX_CHANNELS || (nLayout != 1 && nLayout != 4 && nLayout != 16) ||
        nLayout > nChannels || fWindow <= 0.0)
    {
        std::fwprintf(stderr, L"CHANNELS 1..16, LAYOUT 1, 4 or 16 and at most CHANNELS, SECONDS above 0\n");
        return 2;
    }
    const int nGrid = nLayout == 16 ? 4 : nLayout == 4 ? 2 : 1;
    bench_cpu::PrintProcessors();

    CWnd parent;
    if (!parent.CreateEx(
            0, nullptr, L"", WS_POPUP | WS_VISIBLE,
            RECT {0, 0, PICTURE_AREA_LEFT + PICTURE_AREA_WIDTH + 2, PICTURE_AREA_TOP + PICTURE_AREA_HEIGHT + 60},
            nullptr, 0))
        return 1;
    CFrameCtrl engine;
    hd_engine_run::WatchForTheEnd(engine);
    engine.Set_ChannelCount(nChannels);

    std::unique_ptr<CChannelWnd> tiles[HD_MAX_CHANNELS];
    const int w = PICTURE_AREA_WIDTH / nGrid;
    const int h = PICTURE_AREA_HEIGHT / nGrid;
    for (int i = 0; i < nChannels; ++i)
    {
        const bool bVisible = i < nLayout;
        if (bTiles)
        {
            tiles[i] = std::make_unique<CChannelWnd>();
            const int cell = bVisible ? i : 0;
            const RECT rc {PICTURE_AREA_LEFT + (cell % nGrid) * w, PICTURE_AREA_TOP + (cell / nGrid) * h,
                           PICTURE_AREA_LEFT + (cell % nGrid) * w + w, PICTURE_AREA_TOP + (cell / nGrid) * h + h};
            if (!tiles[i]->Create(nullptr, nullptr, TILE_STYLE, rc, &parent, static_cast<UINT>(i)) ||
                !tiles[i]->InitRender())
            {
                std::fwprintf(stderr, L"tile %d: no window or presenter\n", i);
                return 1;
            }
            char name[32] {};
            std::snprintf(name, sizeof(name), "Camera %d", i + 1);
            tiles[i]->SetChannelName(FMT_ANSI, name);
            tiles[i]->m_bVisible = bVisible ? 1 : 0;
            tiles[i]->ShowWindow(bVisible ? SW_SHOW : SW_HIDE);
            if (CChannelCtrl* pChannel = engine.Get_Channel(i))
                tiles[i]->SetPictureLock(&pChannel->Get_PictureLock());
            g_Counters[i].pTile = tiles[i].get();
        }
        engine.Set_DrawCallback(i, &g_Counters[i], OnDraw);
        engine.Set_ChannelVisible(i, bVisible ? 1 : 0);
    }
    if (nLayout == 1)
    {
        engine.Set_FullChannel(1, 0);
        if (bTiles)
            tiles[0]->EnableZoom(1);
    }
    else
    {
        engine.Set_FullChannel(0, -1);
    }
    engine.Select_Channel(0);
    Pump();

    const double fCpuStart = CpuSeconds();
    const double fStart = Now();
    engine.Open_File(argv[1]);
    // Until the window has passed, or the data has ended and every channel
    // has shown what its ring held.
    uint32_t nLast = 0;
    double fLastCheck = fStart;
    double fEnd = fStart;
    for (;;)
    {
        Pump();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        fEnd = Now();
        if (fEnd - fStart >= fWindow)
            break;
        if (fEnd - fLastCheck >= 0.5)
        {
            const uint32_t nTotal = TotalDrawn();
            if (g_bEnded && nTotal == nLast)
                break;
            nLast = nTotal;
            fLastCheck = fEnd;
        }
    }
    const uint32_t nDrawn = TotalDrawn();
    const double fCpu = CpuSeconds() - fCpuStart;
    const double fWall = fEnd - fStart;
    engine.Shutdown();

    const wchar_t* pszPath = !bTiles                     ? L"decode only, null draw"
                             : ChildWindowPresentsShow() ? L"Direct3D tiles"
                                                         : L"GDI tiles";
    const double fRate = nDrawn / fWall;
    // The CPU per picture counts every picture the engine decoded, the
    // hidden channels' too, against those drawn: what showing one costs.
    std::wprintf(L"layout %2d, %2d channels, %-22ls: %6.1f pictures/s drawn, real-time factor %.3f, CPU %.0f %% of "
                 L"one core, %.2f ms CPU a picture, %u pictures in %.1f s\n",
                 nLayout, nChannels, pszPath, fRate, fRate / (RECORDED_RATE * nLayout), 100.0 * fCpu / fWall,
                 nDrawn ? 1000.0 * fCpu / nDrawn : 0.0, nDrawn, fWall);
    for (auto& tile : tiles)
        tile.reset();
    parent.DestroyWindow();
    return 0;
}
