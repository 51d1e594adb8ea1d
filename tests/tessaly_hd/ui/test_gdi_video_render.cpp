// The tile's two ways of drawing side by side on the test display: the GDI
// presenter's frame against the Direct3D presenter's back buffer, for the
// same picture, view, selection and caption, in tiles of several sizes.
#include "tessaly_hd/ui/d3d_video_render.h"
#include "tessaly_hd/ui/gdi_video_render.h"

#include "tests/support/window_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// A smooth picture with every colour channel moving: luma rises to the
// right, the two chroma values change downwards in opposite directions.
// Smooth, so that two bilinear stretches of it agree to a few levels.
std::vector<BYTE> Ramps(int width, int height)
{
    std::vector<BYTE> data(static_cast<size_t>(width) * 2 * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; x += 2)
        {
            BYTE* p = &data[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 2];
            p[0] = static_cast<BYTE>(40 + 170 * x / width);
            p[2] = static_cast<BYTE>(40 + 170 * (x + 1) / width);
            p[1] = static_cast<BYTE>(88 + 80 * y / height);
            p[3] = static_cast<BYTE>(168 - 80 * y / height);
        }
    return data;
}

struct Drawn
{
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    uint32_t At(int x, int y) const
    {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

int ChannelDifference(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst =
            std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
    return worst;
}

// The caption's box: its first line starts 5 pixels inside the target; two
// lines of a 9-point font and a long first line stay inside this.
bool InCaptionBox(int x, int y)
{
    return x >= 1 && x < 260 && y >= 1 && y < 45;
}

class TwoPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hParent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 1500, 1100, nullptr, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(nullptr, m_hParent);
        for (HWND* pTile : {&m_hD3DTile, &m_hGdiTile})
        {
            *pTile = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 16, 16, m_hParent, nullptr,
                                       nullptr, nullptr);
            ASSERT_NE(nullptr, *pTile);
        }
        window_wait::PumpMessages();
        ASSERT_TRUE(m_D3D.Create(m_hD3DTile, 0, 0));
        ASSERT_TRUE(m_Gdi.Create(m_hGdiTile, 0, 0));
        m_D3D.KeepFrameCopies(true);
        m_Gdi.KeepFrameCopies(true);
    }
    void TearDown() override
    {
        m_D3D.Destroy();
        m_Gdi.Destroy();
        if (m_hParent)
            ::DestroyWindow(m_hParent);
    }

    struct View
    {
        UINT flags;
        bool zoomed;
        RECT source;
        const wchar_t* caption;
    };

    Drawn Draw(CTilePresenter& render, HWND hTile, int tileWidth, int tileHeight, int pictureWidth, int pictureHeight,
               const std::vector<BYTE>& picture, const View& view)
    {
        ::SetWindowPos(hTile, nullptr, 0, 0, tileWidth, tileHeight, SWP_NOMOVE | SWP_NOZORDER);
        TILE_VIEW tileView;
        tileView.nFlags = view.flags;
        tileView.bZoomEnabled = view.zoomed;
        tileView.bZoomActive = view.zoomed;
        tileView.rcPicture = RECT {0, 0, pictureWidth, pictureHeight};
        tileView.rcSource = view.source;
        render.SetView(tileView);
        render.SetCaption(view.caption, 0xffebebeb);
        const BOOL bDrawn = picture.empty() ? render.DrawFrame(pictureWidth, pictureHeight, nullptr, 0, 0xff101010)
                                            : render.DrawFrame(pictureWidth, pictureHeight, picture.data(),
                                                               static_cast<UINT>(picture.size()), 0xff101010);
        EXPECT_TRUE(bDrawn);
        Drawn drawn;
        drawn.width = tileWidth;
        drawn.height = tileHeight;
        EXPECT_TRUE(render.ReadBackBuffer(tileWidth, tileHeight, drawn.pixels));
        return drawn;
    }

    HWND m_hParent = nullptr;
    HWND m_hD3DTile = nullptr;
    HWND m_hGdiTile = nullptr;
    CD3DVideoRender m_D3D;
    CGdiVideoRender m_Gdi;
};

TEST_F(TwoPathsTest, GdiPathDrawsWhatTheDirect3DPathPresents)
{
    const std::wstring caption = L"CH12 2024/03/01 12:00:00\nEntrance ";
    struct Case
    {
        const char* name;
        int tileWidth, tileHeight;
        int pictureWidth, pictureHeight;
        bool picture;
        View view;
    };
    const Case cases[] = {
        {"idle, grid tile", 322, 182, 640, 360, false, {0, false, {-1, -1, -1, -1}, L"1CH "}},
        {"idle, selected", 322, 182, 640, 360, false, {RENDER_FLAG_SELECTED, false, {-1, -1, -1, -1}, nullptr}},
        {"grid tile, 640x360 picture", 269, 157, 640, 360, true, {0, false, {-1, -1, -1, -1}, nullptr}},
        {"grid tile, selected, captioned",
         359,
         210,
         640,
         360,
         true,
         {RENDER_FLAG_SELECTED, false, {-1, -1, -1, -1}, caption.c_str()}},
        {"single view, full-size picture", 1078, 630, 1920, 1080, true, {0, false, {-1, -1, -1, -1}, caption.c_str()}},
        {"single view, zoomed",
         1078,
         630,
         1920,
         1080,
         true,
         {RENDER_FLAG_SELECTED, true, {22, 12, 1898, 1067}, nullptr}},
        {"single view, zoomed into a corner",
         1078,
         630,
         1920,
         1080,
         true,
         {0, true, {960, 540, 1920, 1080}, caption.c_str()}},
        {"odd tile size, 704x576 picture zoomed", 333, 187, 704, 576, true, {0, true, {100, 8, 604, 400}, nullptr}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> picture = c.picture ? Ramps(c.pictureWidth, c.pictureHeight) : std::vector<BYTE>();
        const Drawn d3d =
            Draw(m_D3D, m_hD3DTile, c.tileWidth, c.tileHeight, c.pictureWidth, c.pictureHeight, picture, c.view);
        const Drawn gdi =
            Draw(m_Gdi, m_hGdiTile, c.tileWidth, c.tileHeight, c.pictureWidth, c.pictureHeight, picture, c.view);
        ASSERT_EQ(d3d.pixels.size(), gdi.pixels.size());
        ASSERT_FALSE(gdi.pixels.empty());

        // The one-pixel frame: exactly the same colour all round.
        const uint32_t frame = (c.view.flags & RENDER_FLAG_SELECTED) ? 0xeb1010 : 0x101010;
        for (int x = 0; x < c.tileWidth; x += 7)
        {
            EXPECT_EQ(frame, gdi.At(x, 0)) << x;
            EXPECT_EQ(frame, gdi.At(x, c.tileHeight - 1)) << x;
            EXPECT_EQ(frame, d3d.At(x, 0)) << x;
        }
        for (int y = 0; y < c.tileHeight; y += 7)
        {
            EXPECT_EQ(frame, gdi.At(0, y)) << y;
            EXPECT_EQ(frame, gdi.At(c.tileWidth - 1, y)) << y;
        }

        // Inside the frame, caption box apart: the same picture within a few
        // levels on average, and no pixel far off. Wine's video processor
        // does not quite stretch studio range to full range (its white is
        // about 0xf3 where swscale gives 0xff), which is most of the
        // difference allowed here.
        long long nSum = 0;
        long long nCount = 0;
        int nWorst = 0;
        for (int y = 1; y < c.tileHeight - 1; ++y)
            for (int x = 1; x < c.tileWidth - 1; ++x)
            {
                if (InCaptionBox(x, y))
                    continue;
                const int diff = ChannelDifference(d3d.At(x, y), gdi.At(x, y));
                nSum += diff;
                nWorst = std::max(nWorst, diff);
                ++nCount;
            }
        const double mean = static_cast<double>(nSum) / static_cast<double>(nCount);
        EXPECT_LT(mean, 12.0) << "mean difference";
        EXPECT_LT(nWorst, 48) << "worst difference";

        // The caption: text in the same place and of about the same size on
        // both paths, found as what changes when the caption is drawn.
        if (c.view.caption)
        {
            View plain = c.view;
            plain.caption = nullptr;
            auto captionPixels = [&](CTilePresenter& render, HWND hTile, const Drawn& captioned)
            {
                const Drawn without =
                    Draw(render, hTile, c.tileWidth, c.tileHeight, c.pictureWidth, c.pictureHeight, picture, plain);
                int n = 0;
                int nOutside = 0;
                for (int y = 1; y < c.tileHeight - 1; ++y)
                    for (int x = 1; x < c.tileWidth - 1; ++x)
                        if (ChannelDifference(captioned.At(x, y), without.At(x, y)) > 48)
                            ++(InCaptionBox(x, y) ? n : nOutside);
                EXPECT_EQ(0, nOutside) << "caption pixels outside its box";
                return n;
            };
            const int nD3DCaption = captionPixels(m_D3D, m_hD3DTile, d3d);
            const int nGdiCaption = captionPixels(m_Gdi, m_hGdiTile, gdi);
            EXPECT_GT(nD3DCaption, 20);
            EXPECT_GT(nGdiCaption, 20);
            EXPECT_LT(nGdiCaption, 3 * nD3DCaption);
            EXPECT_LT(nD3DCaption, 3 * nGdiCaption);
        }
    }
}

// Once a child window has a pixel format, Wine stops showing GDI output in
// it too: the GDI path must never give its tile one.
TEST_F(TwoPathsTest, GdiPathLeavesTheTileWithoutAPixelFormat)
{
    const std::vector<BYTE> picture = Ramps(640, 360);
    ::SetWindowPos(m_hGdiTile, nullptr, 0, 0, 322, 182, SWP_NOMOVE | SWP_NOZORDER);
    m_Gdi.SetCaption(L"CH1 ", 0xffebebeb);
    ASSERT_TRUE(m_Gdi.DrawFrame(640, 360, picture.data(), static_cast<UINT>(picture.size()), 0xff101010));
    HDC hDC = ::GetDC(m_hGdiTile);
    EXPECT_EQ(0, ::GetPixelFormat(hDC));
    ::ReleaseDC(m_hGdiTile, hDC);
}

} // namespace
