// View-change benchmark of the display control's GDI mode (not a test): how
// long the window's thread takes, paints included, to answer a layout change
// (each division, a channel shown alone and the grid again, the video area
// made larger and smaller) with 20 channels holding a kept picture, whole or
// made at a grid cell's size; and how long making a paused picture again
// whole takes, for a backup given on the command line. Each figure is the
// slowest and the median of its repeats, with its ratio to the 300 ms a view
// change may take, and the machine's load.
// Needs a display: tests/bench/view_change_bench.sh starts one.
//
// Usage: bench_view_change [REPEAT [BACKUP CHANNEL]]   (default 5 repeats)
#include "afx/cwnd.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/picture_redecode.h"
#include "orvend_viewer/ui/draw_ctrl.h"
#include "tests/bench/bench_clock.h"
#include "tests/bench/bench_picture.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{

constexpr double kTargetMs = 300.0;
constexpr SIZE kLarge {1580, 1100};
constexpr SIZE kSmall {870, 675};

// Every message of this thread, paints last, until none is left.
void Settle()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void PrintLoad()
{
    char szLoad[128] = {};
    if (FILE* pFile = std::fopen("/proc/loadavg", "r"))
    {
        if (!std::fgets(szLoad, sizeof(szLoad), pFile))
            szLoad[0] = 0;
        std::fclose(pFile);
    }
    std::printf("load: %s", szLoad[0] ? szLoad : "unknown\n");
}

void Report(const char* pszWhat, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const double fMax = times.back();
    const double fMedian = times[times.size() / 2];
    std::printf("%-62s slowest %7.1f ms (%.2f of %.0f ms), median %7.1f ms\n", pszWhat, fMax, fMax / kTargetMs,
                kTargetMs, fMedian);
}

// How long one action takes until every window it touched is painted.
double Time(const std::function<void()>& action)
{
    Settle();
    const double t0 = NowMs();
    action();
    Settle();
    return NowMs() - t0;
}

void RunLayouts(CWnd& host, int nRepeat, int nDeviceType, SIZE size, bool bCellSized)
{
    BK_INFO_V1 idle {};
    CDrawCtrl draw(idle, nDeviceType);
    RECT rc {0, 0, kLarge.cx, kLarge.cy};
    if (!draw.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, rc, &host, 0))
        return;
    Settle();
    // Every channel holds a picture, as a paused grid does.
    std::vector<uint8_t> whole = MakeBenchPicture(size.cx, size.cy);
    std::vector<uint8_t> cell = MakeBenchPicture(316, 275);
    for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel)
    {
        PICTURE_INFO picture;
        InitPictureInfo(picture);
        picture.nChannel = nChannel;
        picture.nTime = 0x5F000000;
        picture.nFrameType = FRAME_TYPE_P;
        picture.pPixels = bCellSized ? cell.data() : whole.data();
        picture.nWidth = bCellSized ? 316 : size.cx;
        picture.nHeight = bCellSized ? 275 : size.cy;
        picture.bShownSize = bCellSized ? 1 : 0;
        draw.Draw(&picture);
    }
    Settle();
    char szKind[32];
    std::snprintf(szKind, sizeof(szKind), "%s %ldx%ld", bCellSized ? "cell-sized" : "whole",
                  bCellSized ? 316L : long(size.cx), bCellSized ? 275L : long(size.cy));
    const char* pszKind = szKind;
    std::vector<double> divisions, single, grid, larger, smaller;
    for (int i = 0; i < nRepeat; ++i)
    {
        for (int nDivision = 0; nDivision <= MAX_DIVISION; ++nDivision)
            divisions.push_back(Time([&] { draw.SetDivision(nDivision); }));
        single.push_back(
            Time([&] { draw.m_ChannelWnd[0].SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5)); }));
        grid.push_back(Time([&] { draw.m_ChannelWnd[0].SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5)); }));
        smaller.push_back(Time([&] { draw.MoveWindow(0, 0, kSmall.cx, kSmall.cy, TRUE); }));
        larger.push_back(Time([&] { draw.MoveWindow(0, 0, kLarge.cx, kLarge.cy, TRUE); }));
    }
    char szWhat[128];
    std::snprintf(szWhat, sizeof(szWhat), "division change, %s pictures", pszKind);
    Report(szWhat, divisions);
    std::snprintf(szWhat, sizeof(szWhat), "grid -> one channel alone, %s pictures", pszKind);
    Report(szWhat, single);
    std::snprintf(szWhat, sizeof(szWhat), "one channel alone -> grid, %s pictures", pszKind);
    Report(szWhat, grid);
    std::snprintf(szWhat, sizeof(szWhat), "video area smaller (restore), %s pictures", pszKind);
    Report(szWhat, smaller);
    std::snprintf(szWhat, sizeof(szWhat), "video area larger (maximise), %s pictures", pszKind);
    Report(szWhat, larger);
}

// The picture of every video frame of the channel, deepest in its group
// last, made again whole: the slowest is the paused single view's extra cost.
void RunRedecode(const wchar_t* pszBackup, int nChannel, int nRepeat)
{
    CFrameCtrl reader(pszBackup);
    if (!reader.Open())
    {
        std::printf("redecode: cannot open the backup\n");
        return;
    }
    std::vector<uint8_t> buffer(FRAME_BUFFER_SIZE);
    FRAME_INFO frame {};
    frame.pBuffer = buffer.data();
    reader.Seek(static_cast<LONGLONG>(reader.m_nDataStart), CFile::begin);
    // The last picture of the first complete group of pictures: the most
    // frames to decode again.
    int64_t nDeepest = 0;
    int nGroups = 0;
    int nInGroup = 0;
    int nLongest = 0;
    while (reader.ReadNextChannelFrame(frame, nChannel) == FRAME_READ_OK && nGroups < 3)
    {
        if (frame.nFrameType == FRAME_TYPE_I)
        {
            ++nGroups;
            nInGroup = 0;
        }
        ++nInGroup;
        if (nGroups > 0 && nInGroup > nLongest)
        {
            nLongest = nInGroup;
            nDeepest = frame.nHeaderOffset;
        }
    }
    std::vector<double> times;
    for (int i = 0; i < nRepeat; ++i)
    {
        REDECODED_PICTURE whole;
        const double t0 = NowMs();
        const bool bMade = RedecodePicture(pszBackup, nChannel, nDeepest, whole);
        times.push_back(NowMs() - t0);
        if (!bMade)
        {
            std::printf("redecode: the picture at %lld was not made\n", static_cast<long long>(nDeepest));
            return;
        }
        if (i == 0)
            std::printf("redecode: %dx%d, %d frames from its key frame\n", whole.info.nWidth, whole.info.nHeight,
                        nLongest);
    }
    Report("a paused picture made again whole", times);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const int nRepeat = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    CWnd host;
    if (!host.CreateEx(0, nullptr, L"view change", WS_POPUP | WS_VISIBLE, 0, 0, kLarge.cx + 20, kLarge.cy + 20, nullptr,
                       nullptr))
    {
        std::fprintf(stderr, "no window: is there a display?\n");
        return 1;
    }
    PrintLoad();
    // A recorder's pictures, and the largest a camera or a high-definition
    // recorder hands over.
    RunLayouts(host, nRepeat, 5, SIZE {704, 576}, false);
    RunLayouts(host, nRepeat, 5, SIZE {704, 576}, true);
    RunLayouts(host, nRepeat, 22, SIZE {1920, 1080}, false);
    if (argc > 3)
        RunRedecode(argv[2], _wtoi(argv[3]), nRepeat);
    PrintLoad();
    host.DestroyWindow();
    return 0;
}
