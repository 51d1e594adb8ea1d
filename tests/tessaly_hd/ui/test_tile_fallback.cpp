// A channel tile on a machine where Direct3D cannot be had, as on a Windows
// without it: run with presents into child windows taken as shown (the
// Windows answer) and the platform's Direct3D 9 and font library disabled.
// The tile must fall back to GDI once, say so, and draw.
#include "afx/cwnd.h"
#include "shared/window/child_presents.h"
#include "tessaly_hd/ui/channel_wnd.h"
#include "tessaly_hd/ui/gdi_video_render.h"
#include "tests/support/output_capture.h"
#include "tests/support/window_wait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr DWORD kTileStyle = 0x50800008; // child, visible, thin border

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
    std::vector<std::wstring> choices;
    for (const std::wstring& line : output.DebugLines())
        if (line.rfind(L"Tile ", 0) == 0)
            choices.push_back(line);
    ASSERT_EQ(1u, choices.size());
    EXPECT_EQ(L"Tile 3 draws through GDI: the Direct3D presenter cannot be made\n", choices[0]);

    // A bright picture through the draw callback, as a decode thread draws.
    tile.Render().KeepFrameCopies(true);
    tile.SetFrameFlag(1, RENDER_FLAG_SELECTED);
    std::vector<uint8_t> pixels(64 * 2 * 32);
    for (size_t i = 0; i < pixels.size(); i += 2)
    {
        pixels[i] = 235;
        pixels[i + 1] = 128;
    }
    PICTURE_DESC picture {};
    picture.pPixels = pixels.data();
    picture.DataLength = static_cast<uint32_t>(pixels.size());
    picture.Width = 64;
    picture.Height = 32;
    int status = 0;
    EXPECT_EQ(1, CChannelWnd::GetDrawCallback()(&tile, &picture, &status));
    EXPECT_EQ(0, status);
    std::vector<uint32_t> shown;
    ASSERT_TRUE(tile.Render().ReadBackBuffer(161, 91, shown));
    EXPECT_GT(shown.back() & 0xff, 200u) << "the picture";
    EXPECT_EQ(0xeb1010u, shown.front() & 0xffffff) << "the selected tile's frame";
    window_wait::PumpMessages();
}

} // namespace
