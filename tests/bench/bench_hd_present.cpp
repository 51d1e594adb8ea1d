// Drawing benchmark of the high-definition viewer's tile presenters (not a
// test): what the program draws in each layout, on both ways of drawing. A
// 4 x 4 and a 2 x 2 grid of tiles in the program's 1078 x 630 picture area
// each get 640 x 360 YUY2 pictures (what the engine hands a tile of a grid),
// the single full-size tile 1920 x 1080 pictures; every picture is drawn with
// its caption, from one thread per tile as the decode threads do. Prints the
// pictures drawn per second over all tiles, the milliseconds per picture of
// one tile, and the ratio to a plain memcpy of the same bytes, for the GDI
// presenter and the Direct3D presenter side by side. Needs a display:
// tests/bench/hd_present_bench.sh starts one.
//
// Usage: bench_hd_present [FRAMES]   (default 60 pictures per tile and layout)
#include "tessaly_hd/ui/d3d_video_render.h"
#include "tessaly_hd/ui/gdi_video_render.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr int kAreaLeft = 200;
constexpr int kAreaTop = 30;
constexpr int kAreaWidth = 1078;
constexpr int kAreaHeight = 630;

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
std::vector<BYTE> Picture(int width, int height, int frame)
{
    std::vector<BYTE> picture(static_cast<size_t>(width) * 2 * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
    {
        BYTE* row = &picture[static_cast<size_t>(y) * static_cast<size_t>(width) * 2];
        for (int x = 0; x < width * 2; x += 2)
        {
            row[x] = static_cast<BYTE>(16 + (x / 2 + y + frame) % 220);
            row[x + 1] = 128;
        }
    }
    return picture;
}

struct TileWork
{
    CTilePresenter* render;
    int width;
    int height;
    const std::vector<BYTE>* pictures;
    int frames;
    int channel;
    HANDLE start;
    bool failed;
};

// One tile's drawing thread: caption, then picture, as the tile's draw
// callback does on its channel's decode thread.
DWORD WINAPI DrawTile(LPVOID pParam)
{
    TileWork* w = static_cast<TileWork*>(pParam);
    ::WaitForSingleObject(w->start, INFINITE);
    wchar_t caption[64];
    for (int frame = 0; frame < w->frames; ++frame)
    {
        std::swprintf(caption, 64, L"CH%-2d 2024/03/01 12:%02d:%02d\nCamera %d ", w->channel + 1, frame / 60 % 60,
                      frame % 60, w->channel + 1);
        w->render->SetCaption(caption, 0xffebebeb);
        const std::vector<BYTE>& picture = w->pictures[frame % 2];
        if (!w->render->DrawFrame(w->width, w->height, picture.data(), static_cast<UINT>(picture.size()), 0xff101010))
            w->failed = true;
    }
    return 0;
}

// Milliseconds of wall time for every tile of a side x side grid to draw
// `frames` pictures, each tile from its own thread.
double DrawLayout(HWND hParent, bool bDirect3D, int side, int width, int height, int frames)
{
    const int nTiles = side * side;
    const std::vector<BYTE> pictures[2] = {Picture(width, height, 0), Picture(width, height, 1)};
    std::vector<HWND> windows;
    std::vector<std::unique_ptr<CTilePresenter>> renders;
    const int w = kAreaWidth / side;
    const int h = kAreaHeight / side;
    for (int i = 0; i < nTiles; ++i)
    {
        HWND hTile = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, kAreaLeft + (i % side) * w,
                                       kAreaTop + (i / side) * h, w, h, hParent, nullptr, nullptr, nullptr);
        std::unique_ptr<CTilePresenter> render;
        if (bDirect3D)
            render = std::make_unique<CD3DVideoRender>();
        else
            render = std::make_unique<CGdiVideoRender>();
        if (!hTile || !render->Create(hTile, 0, 0))
        {
            std::fprintf(stderr, "tile %d: no presenter\n", i);
            std::exit(1);
        }
        windows.push_back(hTile);
        renders.push_back(std::move(render));
    }
    Pump();
    // One picture to warm every tile up before the clock starts.
    for (auto& render : renders)
        render->DrawFrame(width, height, pictures[0].data(), static_cast<UINT>(pictures[0].size()), 0xff101010);

    HANDLE start = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<TileWork> work(static_cast<size_t>(nTiles));
    std::vector<HANDLE> threads;
    for (int i = 0; i < nTiles; ++i)
    {
        work[static_cast<size_t>(i)] =
            TileWork {renders[static_cast<size_t>(i)].get(), width, height, pictures, frames, i, start, false};
        threads.push_back(::CreateThread(nullptr, 0, DrawTile, &work[static_cast<size_t>(i)], 0, nullptr));
    }
    const double begin = Now();
    ::SetEvent(start);
    // The window thread keeps answering while the tiles draw.
    for (HANDLE hThread : threads)
        while (::MsgWaitForMultipleObjects(1, &hThread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
            Pump();
    const double elapsed = Now() - begin;
    for (HANDLE hThread : threads)
        ::CloseHandle(hThread);
    ::CloseHandle(start);
    for (const TileWork& t : work)
        if (t.failed)
        {
            std::fprintf(stderr, "a picture was not drawn\n");
            std::exit(1);
        }
    renders.clear();
    for (HWND hTile : windows)
        ::DestroyWindow(hTile);
    return elapsed;
}

double CopyPictures(int count, size_t bytes)
{
    std::vector<BYTE> source(bytes, 1);
    std::vector<BYTE> target(bytes);
    const double start = Now();
    for (int i = 0; i < count; ++i)
    {
        std::memcpy(target.data(), source.data(), bytes);
        // Keeps the copies from being folded into one.
        source[static_cast<size_t>(i) % bytes] ^= 1;
    }
    const double elapsed = Now() - start;
    volatile BYTE sink = target[0];
    (void)sink;
    return elapsed / count;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const int frames = argc > 1 ? _wtoi(argv[1]) : 60;
    if (frames <= 0)
    {
        std::fprintf(stderr, "FRAMES must be a positive number\n");
        return 2;
    }
    HWND hParent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, kAreaLeft + kAreaWidth + 2,
                                     kAreaTop + kAreaHeight + 60, nullptr, nullptr, nullptr, nullptr);
    if (!hParent)
        return 1;
    struct Layout
    {
        int side;
        int width;
        int height;
    };
    const Layout layouts[] = {{4, 640, 360}, {2, 640, 360}, {1, 1920, 1080}};
    for (const Layout& layout : layouts)
    {
        const int nTiles = layout.side * layout.side;
        const double copy = CopyPictures(frames, static_cast<size_t>(layout.width) * 2 * layout.height);
        for (bool bDirect3D : {false, true})
        {
            const double elapsed = DrawLayout(hParent, bDirect3D, layout.side, layout.width, layout.height, frames);
            const double perPicture = elapsed / frames; // one tile's picture, its tiles drawing at once
            std::printf("%2d tiles of %4dx%-4d pictures, %-8s: %7.1f pictures/s, %6.2f ms per picture of a tile, "
                        "memcpy of its bytes %.3f ms, ratio %.1f\n",
                        nTiles, layout.width, layout.height, bDirect3D ? "Direct3D" : "GDI",
                        nTiles * frames * 1000.0 / elapsed, perPicture, copy, perPicture / copy);
            std::fflush(stdout);
        }
    }
    ::DestroyWindow(hParent);
    return 0;
}
