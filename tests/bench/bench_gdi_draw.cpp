// Drawing benchmark of the display control's GDI mode (not a test): the time
// to put one 704 x 576 picture into a channel window of a grid cell's size
// and of a single view's, the old way (GDI's halftone stretch of the whole
// picture) beside the way the control draws now (its own smoothing scaler,
// then the picture put to the window 1:1), with the ratio; and how four
// channel threads drawing their own windows at once compare with one.
// Needs a display: tests/bench/gdi_draw_bench.sh starts one.
//
// Usage: bench_gdi_draw [REPEAT]   (default 40 pictures a figure the new way,
// a tenth of that the old way)
#include "orvend_viewer/core/picture_scaler.h"
#include "tests/bench/bench_clock.h"
#include "tests/bench/bench_picture.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

constexpr int kWidth = 704;
constexpr int kHeight = 576;

struct TARGET
{
    const char* pszName;
    int nWidth;
    int nHeight;
};

// The cells of the 20- and 4-channel grids and the single view, in a
// 1001 x 601 video area.
const TARGET kTargets[] = {
    {"cell of 20", 200, 150},
    {"cell of 4", 500, 300},
    {"single view", 1001, 601},
};

BITMAPINFO Header(int nWidth, int nHeight)
{
    BITMAPINFO bmi {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = nWidth;
    bmi.bmiHeader.biHeight = nHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return bmi;
}

// Milliseconds per picture, GDI's halftone stretch of a top-down picture read
// from its last row up, as the control drew before.
double HalftoneMs(HWND hWnd, const std::vector<uint8_t>& picture, const TARGET& target, int nRepeat)
{
    HDC hDC = ::GetDC(hWnd);
    ::SetStretchBltMode(hDC, HALFTONE);
    const BITMAPINFO bmi = Header(kWidth, kHeight);
    double fStart = 0;
    for (int i = -1; i < nRepeat; ++i)
    {
        if (i == 0)
            fStart = NowMs();
        ::StretchDIBits(hDC, 0, 0, target.nWidth, target.nHeight, 0, kHeight, kWidth, -kHeight, picture.data(), &bmi,
                        DIB_RGB_COLORS, SRCCOPY);
        ::GdiFlush();
    }
    const double fMs = (NowMs() - fStart) / nRepeat;
    ::ReleaseDC(hWnd, hDC);
    return fMs;
}

// Milliseconds per picture, scaled by the control's scaler and put 1:1.
double ScaledMs(HWND hWnd, const std::vector<uint8_t>& picture, const TARGET& target, int nRepeat)
{
    CPictureScaler scaler;
    std::vector<uint8_t> scaled(size_t(target.nWidth) * target.nHeight * 4);
    const BITMAPINFO bmi = Header(target.nWidth, -target.nHeight);
    HDC hDC = ::GetDC(hWnd);
    double fStart = 0;
    for (int i = -1; i < nRepeat; ++i)
    {
        if (i == 0)
            fStart = NowMs();
        scaler.Scale(picture.data(), kWidth, kHeight, kWidth * 4, scaled.data(), target.nWidth, target.nHeight,
                     ptrdiff_t(target.nWidth) * 4);
        ::SetDIBitsToDevice(hDC, 0, 0, target.nWidth, target.nHeight, 0, 0, 0, target.nHeight, scaled.data(), &bmi,
                            DIB_RGB_COLORS);
        ::GdiFlush();
    }
    const double fMs = (NowMs() - fStart) / nRepeat;
    ::ReleaseDC(hWnd, hDC);
    return fMs;
}

HWND MakeWindow(int x, int y, int nWidth, int nHeight)
{
    HWND hWnd = ::CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, x, y, nWidth, nHeight, nullptr,
                                  nullptr, nullptr, nullptr);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
    return hWnd;
}

} // namespace

int main(int argc, char** argv)
{
    const int nRepeat = argc > 1 ? std::atoi(argv[1]) : 40;
    if (nRepeat < 10)
    {
        std::fprintf(stderr, "REPEAT must be 10 or more\n");
        return 2;
    }
    const std::vector<uint8_t> picture = MakeBenchPicture(kWidth, kHeight);
    HWND hWnd = MakeWindow(0, 0, 1001, 601);
    if (!hWnd)
    {
        std::fprintf(stderr, "no window: is there a display?\n");
        return 1;
    }
    for (const TARGET& target : kTargets)
    {
        const double fOld = HalftoneMs(hWnd, picture, target, nRepeat / 10);
        const double fNew = ScaledMs(hWnd, picture, target, nRepeat);
        std::printf("gdi draw %dx%d -> %dx%d (%s): halftone stretch %.2f ms, own scaler + 1:1 %.2f ms, "
                    "ratio old/new %.1f\n",
                    kWidth, kHeight, target.nWidth, target.nHeight, target.pszName, fOld, fNew, fOld / fNew);
    }

    // Four channel threads, each with its own scaler and window, as the
    // per-channel model draws: pictures a second together against one thread.
    constexpr int kThreads = 4;
    const TARGET& cell = kTargets[1];
    HWND hCells[kThreads];
    for (int i = 0; i < kThreads; ++i)
        hCells[i] = MakeWindow(1010 + (i % 2) * cell.nWidth, (i / 2) * cell.nHeight, cell.nWidth, cell.nHeight);
    const double fOne = ScaledMs(hCells[0], picture, cell, nRepeat);
    const double fStart = NowMs();
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { ScaledMs(hCells[i], picture, cell, nRepeat); });
    for (std::thread& t : threads)
        t.join();
    const double fAllMs = (NowMs() - fStart) / (kThreads * (nRepeat + 1));
    std::printf("gdi draw %dx%d -> %dx%d, %d threads: %.1f pictures/s together, one thread %.1f pictures/s, "
                "ratio %.2f\n",
                kWidth, kHeight, cell.nWidth, cell.nHeight, kThreads, 1000.0 / fAllMs, 1000.0 / fOne, fOne / fAllMs);
    for (HWND h : hCells)
        ::DestroyWindow(h);
    ::DestroyWindow(hWnd);
    return 0;
}
