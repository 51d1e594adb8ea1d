// Drawing benchmark of the high-definition viewer's channel presenters (not a
// test): for 1 and then 16 tiles in a grid, each frame uploads a 1920x1080
// YUY2 picture into every tile's presenter, converts and stretches it (video
// processor, or StretchRect where none qualifies) and presents it. Prints the
// milliseconds per tile and frame beside a plain memcpy of the same bytes,
// and their ratio. Needs a display: tests/bench/hd_present_bench.sh starts one.
//
// Usage: bench_hd_present [FRAMES]   (default 60 frames per layout)
#include "tessaly_hd/ui/d3d_video_render.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;

double Now()
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void Pump()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
}

// A moving ramp, so that no two frames are the same bytes.
void FillPicture(std::vector<BYTE>& picture, int frame)
{
    for (int y = 0; y < kHeight; ++y)
    {
        BYTE* row = &picture[static_cast<size_t>(y) * kWidth * 2];
        for (int x = 0; x < kWidth * 2; x += 2)
        {
            row[x] = static_cast<BYTE>(16 + (x / 2 + y + frame) % 220);
            row[x + 1] = 128;
        }
    }
}

// Milliseconds per tile and frame for a grid of side x side tiles.
double DrawTiles(HWND hParent, int side, int frames, const std::vector<BYTE>& picture, bool& bStretch)
{
    const int nTiles = side * side;
    std::vector<HWND> windows;
    std::vector<std::unique_ptr<CD3DVideoRender>> renders;
    for (int i = 0; i < nTiles; ++i)
    {
        const int w = kWindowWidth / side;
        const int h = kWindowHeight / side;
        HWND hTile = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, (i % side) * w,
                                       (i / side) * h, w, h, hParent, nullptr, nullptr, nullptr);
        auto render = std::make_unique<CD3DVideoRender>();
        if (!hTile || !render->Create(hTile, 0, 0))
        {
            std::fprintf(stderr, "tile %d: no presenter\n", i);
            std::exit(1);
        }
        bStretch = render->UsesStretchRect();
        windows.push_back(hTile);
        renders.push_back(std::move(render));
    }
    Pump();
    // One frame to warm up every device before the clock starts.
    for (auto& render : renders)
        render->DrawFrame(kWidth, kHeight, picture.data(), static_cast<UINT>(picture.size()), 0xff101010);
    const double start = Now();
    for (int frame = 0; frame < frames; ++frame)
    {
        for (auto& render : renders)
            if (!render->DrawFrame(kWidth, kHeight, picture.data(), static_cast<UINT>(picture.size()), 0xff101010))
            {
                std::fprintf(stderr, "a frame was not drawn\n");
                std::exit(1);
            }
        Pump();
    }
    const double elapsed = Now() - start;
    renders.clear();
    for (HWND hTile : windows)
        ::DestroyWindow(hTile);
    return elapsed / (static_cast<double>(frames) * nTiles);
}

double CopyPictures(int count, const std::vector<BYTE>& picture)
{
    std::vector<BYTE> target(picture.size());
    const double start = Now();
    for (int i = 0; i < count; ++i)
    {
        std::memcpy(target.data(), picture.data(), picture.size());
        // Keeps the copies from being folded into one.
        target[static_cast<size_t>(i) % target.size()] ^= 1;
    }
    const double elapsed = Now() - start;
    volatile BYTE sink = target[0];
    (void)sink;
    return elapsed / count;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const int frames = argc > 1 ? _wtoi(argv[1]) : 60;
    if (frames <= 0)
    {
        std::fprintf(stderr, "FRAMES must be a positive number\n");
        return 2;
    }
    HWND hParent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, kWindowWidth, kWindowHeight,
                                     nullptr, nullptr, nullptr, nullptr);
    if (!hParent)
        return 1;
    std::vector<BYTE> picture(static_cast<size_t>(kWidth) * 2 * kHeight);
    FillPicture(picture, 0);
    for (int side : {1, 4})
    {
        bool bStretch = false;
        const double draw = DrawTiles(hParent, side, frames, picture, bStretch);
        const double copy = CopyPictures(frames * side * side, picture);
        std::printf("%2d tiles 1920x1080: %.3f ms per tile and frame (%s), memcpy of the same bytes %.3f ms, ratio %.1f\n",
                    side * side, draw, bStretch ? "StretchRect" : "video processor", copy, draw / copy);
    }
    ::DestroyWindow(hParent);
    return 0;
}
