// A channel tile whose Direct3D cannot be had or is lost for good draws
// through GDI. TileFallbackTest runs as on a Windows without Direct3D: with
// presents into child windows taken as shown (the Windows answer) and the
// platform's Direct3D 9 and font library disabled. TileLossTest runs with
// Direct3D, its device lost by a stand-in.
#include "afx/cwnd.h"
#include "shared/window/child_presents.h"
#include "tessaly_hd/ui/channel_wnd.h"
#include "tessaly_hd/ui/gdi_video_render.h"
#include "tests/support/output_capture.h"
#include "tests/support/window_wait.h"
#include "tests/tessaly_hd/ui/losable_render.h"
#include "tests/tessaly_hd/ui/tile_picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// The tile's debug lines about its way of drawing.
std::vector<std::wstring> Choices(const COutputCapture& output)
{
    std::vector<std::wstring> choices;
    for (const std::wstring& line : output.DebugLines())
        if (line.rfind(L"Tile ", 0) == 0)
            choices.push_back(line);
    return choices;
}

TEST(TileFallbackTest, TileWithoutDirect3DDrawsThroughGdi)
{
    // What this run is for: without these the test would prove nothing.
    ASSERT_TRUE(ChildWindowPresentsShow()) << "run with VIEWER_CHILD_PRESENTS=1";
    ASSERT_EQ(nullptr, ::LoadLibraryW(L"d3d9.dll")) << "run with d3d9.dll disabled";

    COutputCapture output;
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, RECT {0, 0, 800, 600}, nullptr, 0));
    CChannelWnd tile;
    ASSERT_TRUE(tile.Create(nullptr, nullptr, kTileStyle, RECT {0, 0, 322, 182}, &parent, 2));
    ASSERT_TRUE(tile.InitRender());
    EXPECT_NE(nullptr, dynamic_cast<CGdiVideoRender*>(&tile.Render()));
    // Chosen once: a later open (which makes the presenters again) neither
    // tries Direct3D again nor says so twice.
    ASSERT_TRUE(tile.InitRender());
    const std::vector<std::wstring> choices = Choices(output);
    ASSERT_EQ(1u, choices.size());
    EXPECT_EQ(L"Tile 3 draws through GDI: the Direct3D presenter cannot be made\n", choices[0]);

    // A bright picture through the draw callback, as a decode thread draws.
    tile.Render().KeepFrameCopies(true);
    tile.SetFrameFlag(1, RENDER_FLAG_SELECTED);
    std::vector<uint8_t> pixels = BrightPixels();
    PICTURE_DESC picture = PictureOf(pixels);
    int status = 0;
    EXPECT_EQ(1, CChannelWnd::GetDrawCallback()(&tile, &picture, &status));
    EXPECT_EQ(0, status);
    std::vector<uint32_t> shown;
    ASSERT_TRUE(tile.Render().ReadBackBuffer(161, 91, shown));
    EXPECT_GT(shown.back() & 0xff, 200u) << "the picture";
    EXPECT_EQ(0xeb1010u, shown.front() & 0xffffff) << "the selected tile's frame";
    window_wait::PumpMessages();
}

struct Draws
{
    CChannelWnd* tile;
    PICTURE_DESC* picture;
    CLosableRender* render;
    int drawn;
};

// The decode thread's side: a draw at each of the presenter's re-creation
// times, until it has given the device up.
DWORD WINAPI DrawUntilLostForGood(LPVOID pParam)
{
    Draws* d = static_cast<Draws*>(pParam);
    for (int i = 0; i < 10 && !d->render->LostForGood(); ++i)
    {
        int status = 0;
        d->drawn += CChannelWnd::GetDrawCallback()(d->tile, d->picture, &status);
        d->render->m_nNow += 500;
    }
    return 0;
}

// A Direct3D device lost for good on a decode thread turns the tile to GDI
// on the window's thread, with the selection kept; the next picture shows.
TEST(TileLossTest, DeviceLostForGoodTurnsTheTileToGdi)
{
    ASSERT_TRUE(ChildWindowPresentsShow()) << "run with VIEWER_CHILD_PRESENTS=1";
    COutputCapture output;
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, RECT {0, 0, 800, 600}, nullptr, 0));
    CChannelWnd tile;
    ASSERT_TRUE(tile.Create(nullptr, nullptr, kTileStyle, RECT {0, 0, 322, 182}, &parent, 2));
    auto pStandIn = std::make_unique<CLosableRender>();
    CLosableRender* pRender = pStandIn.get();
    tile.ReplaceDirect3DPresenter(std::move(pStandIn));
    ASSERT_TRUE(tile.InitRender());
    ASSERT_EQ(pRender, &tile.Render());
    tile.SetFrameFlag(1, RENDER_FLAG_SELECTED);

    pRender->m_bClockSet = true;
    pRender->m_nNow = 5000;
    pRender->m_bLost = true;
    pRender->m_bCannotMake = true;
    std::vector<uint8_t> pixels = BrightPixels();
    PICTURE_DESC picture = PictureOf(pixels);
    Draws draws {&tile, &picture, pRender, 0};
    HANDLE hThread = ::CreateThread(nullptr, 0, DrawUntilLostForGood, &draws, 0, nullptr);
    ASSERT_NE(nullptr, hThread);
    const bool turned = window_wait::WaitFor([&] { return dynamic_cast<CGdiVideoRender*>(&tile.Render()) != nullptr; });
    ::WaitForSingleObject(hThread, INFINITE);
    ::CloseHandle(hThread);
    ASSERT_TRUE(turned) << "the tile still draws through Direct3D";
    EXPECT_TRUE(pRender->LostForGood());
    EXPECT_EQ(0, draws.drawn);
    EXPECT_EQ((std::vector<std::wstring> {L"Tile 3 draws through Direct3D\n",
                                          L"Tile 3 draws through GDI: the Direct3D device is lost for good\n"}),
              Choices(output));

    tile.Render().KeepFrameCopies(true);
    int status = 0;
    EXPECT_EQ(1, CChannelWnd::GetDrawCallback()(&tile, &picture, &status));
    std::vector<uint32_t> shown;
    ASSERT_TRUE(tile.Render().ReadBackBuffer(161, 91, shown));
    EXPECT_GT(shown.back() & 0xff, 200u) << "the picture";
    EXPECT_EQ(0xeb1010u, shown.front() & 0xffffff) << "the selected tile's frame";
}

} // namespace
