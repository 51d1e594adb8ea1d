// A channel tile whose Direct3D cannot be had or is lost for good draws
// through GDI. TileFallbackTest runs as on a Windows without Direct3D: with
// presents into child windows taken as shown (the Windows answer) and the
// platform's Direct3D 9 and font library disabled. TileLossTest runs with
// Direct3D, its device lost for a while by a stand-in.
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

struct CallbackDraw
{
    CChannelWnd* tile;
    PICTURE_DESC* picture;
    int result;
    int status;
};

// One picture through the draw callback, as the channel's decode thread draws.
DWORD WINAPI DrawThroughCallback(LPVOID pParam)
{
    CallbackDraw* d = static_cast<CallbackDraw*>(pParam);
    d->result = CChannelWnd::GetDrawCallback()(d->tile, d->picture, &d->status);
    return 0;
}

// Runs the callback draw on a thread of its own; true when it ended within
// the bound (the window thread's messages are handled meanwhile).
bool DrawOnDecodeThread(CallbackDraw& draw)
{
    HANDLE hThread = ::CreateThread(nullptr, 0, DrawThroughCallback, &draw, 0, nullptr);
    if (!hThread)
        return false;
    const bool ended = window_wait::WaitFor([&] { return ::WaitForSingleObject(hThread, 0) == WAIT_OBJECT_0; });
    if (!ended)
        ::WaitForSingleObject(hThread, INFINITE);
    ::CloseHandle(hThread);
    return ended;
}

// A Direct3D device lost for ten seconds: the tile draws through GDI
// meanwhile, with the selection kept, while the presenter keeps trying on a
// thread of its own; neither the draws nor a view change wait for a try, and
// the window answers what the runtime sends it during one. Once the device
// is back, the tile draws through Direct3D again.
TEST(TileLossTest, DeviceLostForTenSecondsDrawsThroughGdiThenDirect3DAgain)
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

    // The first paints are done before the loss, so that the draw below is
    // the one that finds it.
    window_wait::PumpMessages();
    pRender->m_bLost = true;
    pRender->CloseGate(tile.GetSafeHwnd());
    std::vector<uint8_t> pixels = BrightPixels();
    PICTURE_DESC picture = PictureOf(pixels);
    int status = 0;
    EXPECT_EQ(0, CChannelWnd::GetDrawCallback()(&tile, &picture, &status));
    EXPECT_EQ(-2, status);
    ASSERT_TRUE(window_wait::WaitFor([&] { return dynamic_cast<CGdiVideoRender*>(&tile.Render()) != nullptr; }))
        << "the tile still draws through Direct3D";
    pRender->m_nBackAtMs = 10000;
    pRender->m_bLost = false;

    // A try is under way and held up: the window has answered the message
    // sent from it, and draws and view changes go on.
    ASSERT_TRUE(window_wait::WaitFor([&] { return ::WaitForSingleObject(pRender->m_hMaking, 0) == WAIT_OBJECT_0; }));
    EXPECT_TRUE(pRender->m_bSentAnswered);
    CallbackDraw away {&tile, &picture, -1, 0};
    EXPECT_TRUE(DrawOnDecodeThread(away)) << "a draw waited for the try";
    EXPECT_EQ(1, away.result) << "not drawn through GDI while the device is away";
    tile.EnableZoom(1);
    tile.SetFrameFlag(0, RENDER_FLAG_SELECTED);
    tile.SetFrameFlag(1, RENDER_FLAG_SELECTED);
    pRender->OpenGate();

    ASSERT_TRUE(window_wait::WaitFor([&] { return &tile.Render() == pRender; }))
        << "the tile did not return to Direct3D";
    EXPECT_EQ((std::vector<DWORD> {500, 500, 500, 500, 500, 5000, 5000}), pRender->Pauses());
    EXPECT_EQ((std::vector<std::wstring> {L"Tile 3 draws through Direct3D\n",
                                          L"Tile 3 draws through GDI: the Direct3D device is lost\n",
                                          L"Tile 3 draws through Direct3D again\n"}),
              Choices(output));
    EXPECT_EQ(1, tile.Render().GetView().bZoomEnabled);

    tile.Render().KeepFrameCopies(true);
    CallbackDraw back {&tile, &picture, -1, 0};
    ASSERT_TRUE(DrawOnDecodeThread(back));
    EXPECT_EQ(1, back.result);
    std::vector<uint32_t> shown;
    ASSERT_TRUE(tile.Render().ReadBackBuffer(161, 91, shown));
    EXPECT_GT(shown.back() & 0xff, 200u) << "the picture";
    EXPECT_EQ(0xeb1010u, shown.front() & 0xffffff) << "the selected tile's frame";
}

} // namespace
