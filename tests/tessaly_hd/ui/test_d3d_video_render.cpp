// The channel presenter drawing into a child window on the test display.
// What a child window presents does not reach the X screen, so the tests
// read the lockable back buffer the frame was drawn into.
#include "tessaly_hd/ui/d3d_video_render.h"

#include "tests/support/window_wait.h"
#include "tests/tessaly_hd/ui/losable_render.h"

#include <gtest/gtest.h>

#include <float.h>

#include <algorithm>
#include <vector>

namespace
{

constexpr uint32_t kDarkGrey = 0x101010;
constexpr uint32_t kRed = 0xeb1010;

int Luma(uint32_t rgb)
{
    return static_cast<int>(((rgb >> 16) & 0xff) + ((rgb >> 8) & 0xff) + (rgb & 0xff)) / 3;
}

// A YUY2 picture in four quadrants: bright top-left and bottom-right, dark
// elsewhere, with neutral chroma.
std::vector<BYTE> Quadrants(int width, int height)
{
    std::vector<BYTE> data(static_cast<size_t>(width) * 2 * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; x += 2)
        {
            const bool bright = (x < width / 2) == (y < height / 2);
            BYTE* p = &data[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 2];
            p[0] = p[2] = bright ? 235 : 16;
            p[1] = p[3] = 128;
        }
    return data;
}

struct DrawOnThread
{
    CD3DVideoRender* render;
    BOOL result;
};

struct ManyDraws
{
    CD3DVideoRender* render;
    const std::vector<BYTE>* picture;
    int drawn;
};

// 50 draws of a 64 x 32 picture, counting those that succeeded.
DWORD WINAPI ManyDrawsThread(LPVOID pParam)
{
    ManyDraws* d = static_cast<ManyDraws*>(pParam);
    for (int i = 0; i < 50; ++i)
        d->drawn += d->render->DrawFrame(64, 32, d->picture->data(), static_cast<UINT>(d->picture->size()), 0xff101010);
    return 0;
}

DWORD WINAPI DrawIdleThread(LPVOID pParam)
{
    DrawOnThread* d = static_cast<DrawOnThread*>(pParam);
    d->result = d->render->DrawFrame(640, 360, nullptr, 0, 0xff101010);
    return 0;
}

class PresenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hParent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(nullptr, m_hParent);
        m_hTile = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10, 322, 182, m_hParent, nullptr,
                                    nullptr, nullptr);
        ASSERT_NE(nullptr, m_hTile);
        window_wait::PumpMessages();
        ASSERT_TRUE(m_Render.Create(m_hTile, 0, 0));
        m_Render.KeepFrameCopies(true);
    }
    void TearDown() override
    {
        m_Render.Destroy();
        if (m_hParent)
            ::DestroyWindow(m_hParent);
    }
    uint32_t Pixel(int x, int y)
    {
        std::vector<uint32_t> pixels;
        if (!m_Render.ReadBackBuffer(x + 1, y + 1, pixels))
            return 0xdeadbeef;
        return pixels.back();
    }
    void Resize(int width, int height)
    {
        ::SetWindowPos(m_hTile, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    }

    HWND m_hParent = nullptr;
    HWND m_hTile = nullptr;
    CLosableRender m_Render;
};

TEST_F(PresenterTest, CreatesItsDeviceWithALargeEnoughSurfaceAndBackBuffer)
{
    EXPECT_TRUE(m_Render.HasDevice());
    EXPECT_TRUE(m_Render.HasVideoProcessor());
    // Wine lists no sub-stream formats at all; that must not rule out every
    // processor.
    EXPECT_FALSE(m_Render.UsesStretchRect());
    int width = 0;
    int height = 0;
    m_Render.GetSurfaceSize(width, height);
    EXPECT_EQ(1920, width);
    EXPECT_EQ(1080, height);
    m_Render.GetBackBufferSize(width, height);
    EXPECT_GE(width, 728);
    EXPECT_GE(height, 970);

    // A smaller request still gets room for the largest picture.
    ASSERT_TRUE(m_Render.Create(m_hTile, 704, 576));
    m_Render.GetSurfaceSize(width, height);
    EXPECT_EQ(1920, width);
    EXPECT_EQ(1080, height);
    const std::vector<BYTE> full = Quadrants(1920, 1080);
    EXPECT_TRUE(m_Render.DrawFrame(1920, 1080, full.data(), static_cast<UINT>(full.size()), 0xff101010));
}

TEST_F(PresenterTest, FrameIsRedOnlyForTheSelectedTile)
{
    struct Case
    {
        UINT flags;
        uint32_t frame;
    };
    const Case cases[] = {{0, kDarkGrey}, {RENDER_FLAG_SELECTED, kRed}, {0, kDarkGrey}};
    for (const Case& c : cases)
    {
        m_Render.ChangeView([&](TILE_VIEW& view) { view.nFlags = c.flags; });
        ASSERT_TRUE(m_Render.DrawFrame(640, 360, nullptr, 0, 0xff101010));
        EXPECT_EQ(c.frame, Pixel(0, 0)) << "flags " << c.flags;
        EXPECT_EQ(c.frame, Pixel(321, 181)) << "flags " << c.flags;
        // Inside the frame the background fill: dark grey either way.
        EXPECT_LT(Luma(Pixel(160, 90)), 0x28) << "flags " << c.flags;
        EXPECT_LT(((Pixel(160, 90) >> 16) & 0xff), 0x40u) << "flags " << c.flags;
    }
}

TEST_F(PresenterTest, Yuy2PictureIsConvertedAndStretchedIntoTheTarget)
{
    const std::vector<BYTE> picture = Quadrants(64, 32);
    ASSERT_TRUE(m_Render.DrawFrame(64, 32, picture.data(), static_cast<UINT>(picture.size()), 0xff101010));
    // Target (1, 1, 321, 181): each quadrant is 160 x 90 on screen.
    struct Probe
    {
        int x;
        int y;
        bool bright;
    };
    const Probe probes[] = {{40, 30, true},  {280, 30, false}, {40, 150, false}, {280, 150, true},
                            {150, 80, true}, {170, 100, true}, {170, 80, false}};
    for (const Probe& p : probes)
    {
        const int luma = Luma(Pixel(p.x, p.y));
        if (p.bright)
            EXPECT_GT(luma, 200) << p.x << "," << p.y;
        else
            EXPECT_LT(luma, 40) << p.x << "," << p.y;
    }
    EXPECT_EQ(kDarkGrey, Pixel(0, 90));
}

// Run twice: with the Direct3D font, and with its library disabled, where
// GDI writes the caption. Both must put it in the same place, in the same
// colour and size: inside the frame, from 5 pixels in, 9-point text.
TEST_F(PresenterTest, CaptionIsWrittenOverTheTopLeftOfThePicture)
{
    struct Box
    {
        int n = 0;
        int left = 1000, top = 1000, right = -1, bottom = -1;
        uint32_t brightest = 0;
    };
    auto captionBox = [&]()
    {
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(m_Render.ReadBackBuffer(120, 40, pixels));
        Box box;
        for (int y = 1; y < 40; ++y)
            for (int x = 1; x < 120; ++x)
            {
                const uint32_t rgb = pixels[static_cast<size_t>(y) * 120 + static_cast<size_t>(x)] & 0xffffff;
                if (Luma(rgb) <= 120)
                    continue;
                ++box.n;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
                if (Luma(rgb) > Luma(box.brightest))
                    box.brightest = rgb;
            }
        return box;
    };
    m_Render.SetCaption(L"1CH ", 0xffebebeb);
    ASSERT_TRUE(m_Render.DrawFrame(640, 360, nullptr, 0, 0xff101010));
    const Box box = captionBox();
    EXPECT_GT(box.n, 10);
    // The target starts inside the one-pixel frame; the text 5 pixels in.
    EXPECT_GE(box.left, 6);
    EXPECT_LE(box.left, 9);
    EXPECT_GE(box.top, 6);
    EXPECT_LE(box.top, 10);
    // "1CH": three capitals of a 9-point font at the screen's resolution.
    EXPECT_GE(box.bottom - box.top + 1, 7);
    EXPECT_LE(box.bottom - box.top + 1, 13);
    EXPECT_GE(box.right - box.left + 1, 18);
    EXPECT_LE(box.right - box.left + 1, 40);
    for (int shift : {0, 8, 16})
    {
        const int channel = static_cast<int>((box.brightest >> shift) & 0xff);
        EXPECT_GE(channel, 0xeb - 0x18) << std::hex << box.brightest;
        EXPECT_LE(channel, 0xeb + 0x10) << std::hex << box.brightest;
    }

    m_Render.SetCaption(nullptr, 0xffebebeb);
    ASSERT_TRUE(m_Render.DrawFrame(640, 360, nullptr, 0, 0xff101010));
    EXPECT_EQ(0, captionBox().n);
}

// A lost device makes every draw return at once; the presenter's own
// thread makes it again, five tries half a second apart and then one every
// five seconds, a device made while the display is still taken counting as
// a failed try, and tells the window once it is back.
TEST_F(PresenterTest, LostDeviceIsMadeAgainOnItsOwnThreadWhileDrawsReturnAtOnce)
{
    const std::vector<BYTE> picture = Quadrants(64, 32);
    const UINT size = static_cast<UINT>(picture.size());
    m_Render.m_bLost = true;
    EXPECT_FALSE(m_Render.DrawFrame(64, 32, picture.data(), size, 0xff101010));
    EXPECT_TRUE(m_Render.DeviceAway());
    EXPECT_FALSE(m_Render.HasDevice());

    // Draws on a decode thread while the window thread takes the lock as
    // paints and view changes do: none may wait (a pause of any length
    // would add up far beyond the bound).
    ManyDraws draws {&m_Render, &picture, 0};
    HANDLE hThread = ::CreateThread(nullptr, 0, ManyDrawsThread, &draws, 0, nullptr);
    ASSERT_NE(nullptr, hThread);
    const bool finished = window_wait::WaitFor(
        [&]
        {
            m_Render.SetCaption(L"1CH ", 0xffebebeb);
            return ::WaitForSingleObject(hThread, 0) == WAIT_OBJECT_0;
        });
    EXPECT_TRUE(finished) << "draws of a lost device waited";
    if (!finished)
        ::TerminateThread(hThread, 1);
    ::CloseHandle(hThread);
    EXPECT_EQ(0, draws.drawn);

    // Away for ten seconds of the presenter's clock.
    constexpr UINT kBack = WM_APP + 7;
    m_Render.m_nBackAtMs = 10000;
    m_Render.m_bLost = false;
    m_Render.StartRecovery(m_hParent, kBack);
    MSG msg {};
    const bool told =
        window_wait::WaitFor([&] { return ::PeekMessageW(&msg, m_hParent, kBack, kBack, PM_REMOVE) != FALSE; }, [] {});
    ASSERT_TRUE(told) << "the device was not made again";
    EXPECT_EQ((std::vector<DWORD> {500, 500, 500, 500, 500, 5000, 5000}), m_Render.Pauses());
    EXPECT_FALSE(m_Render.DeviceAway());
    EXPECT_TRUE(m_Render.HasDevice());
    ASSERT_TRUE(m_Render.DrawFrame(64, 32, picture.data(), size, 0xff101010));
    EXPECT_GT(Luma(Pixel(10, 10)), 200);
}

// The device is used from the decode and window threads and made again on a
// third: made without Direct3D's locking, or letting it lower the making
// thread's floating-point precision, is what it must not be.
TEST_F(PresenterTest, MakingADeviceKeepsTheThreadsFloatingPointPrecision)
{
    const unsigned int saved = _controlfp(0, 0);
    _controlfp(_PC_64, _MCW_PC);
    const BOOL made = m_Render.Create(m_hTile, 0, 0);
    const unsigned int precision = _controlfp(0, 0) & _MCW_PC;
    _controlfp(saved, _MCW_PC);
    ASSERT_TRUE(made);
    EXPECT_EQ(static_cast<unsigned int>(_PC_64), precision) << "the device lowered the precision";
}

TEST_F(PresenterTest, EmptyTargetDrawsAndPresentsNothing)
{
    ASSERT_TRUE(m_Render.DrawFrame(640, 360, nullptr, 0, 0xff101010));
    ASSERT_EQ(kDarkGrey, Pixel(0, 0));
    Resize(2, 2);
    m_Render.ChangeView([](TILE_VIEW& view) { view.nFlags = RENDER_FLAG_SELECTED; });
    EXPECT_TRUE(m_Render.DrawFrame(640, 360, nullptr, 0, 0xff101010));
    EXPECT_EQ(kDarkGrey, Pixel(0, 0));
}

TEST_F(PresenterTest, TileLargerThanTheBackBufferIsClippedToIt)
{
    int backWidth = 0;
    int backHeight = 0;
    m_Render.GetBackBufferSize(backWidth, backHeight);
    Resize(backWidth + 64, backHeight + 64);
    const std::vector<BYTE> picture = Quadrants(64, 32);
    EXPECT_TRUE(m_Render.DrawFrame(64, 32, picture.data(), static_cast<UINT>(picture.size()), 0xff101010));
    EXPECT_GT(Luma(Pixel(10, 10)), 200);
}

TEST_F(PresenterTest, ZoomedViewShowsOnlyTheSourceRectangle)
{
    const std::vector<BYTE> picture = Quadrants(64, 32);
    TILE_VIEW zoomed;
    zoomed.bZoomEnabled = 1;
    zoomed.bZoomActive = 1;
    zoomed.rcPicture = RECT {0, 0, 64, 32};
    zoomed.rcSource = RECT {0, 0, 32, 32}; // the left half: bright over dark
    m_Render.SetView(zoomed);
    ASSERT_TRUE(m_Render.DrawFrame(64, 32, picture.data(), static_cast<UINT>(picture.size()), 0xff101010));
    EXPECT_GT(Luma(Pixel(280, 30)), 200);
    EXPECT_LT(Luma(Pixel(280, 150)), 40);
    EXPECT_EQ(0, m_Render.GetView().rcSource.left);
    EXPECT_EQ(32, m_Render.GetView().rcSource.right);

    // Without zoom the whole picture again.
    m_Render.ChangeView([](TILE_VIEW& view) { view.bZoomActive = 0; });
    ASSERT_TRUE(m_Render.DrawFrame(64, 32, picture.data(), static_cast<UINT>(picture.size()), 0xff101010));
    EXPECT_LT(Luma(Pixel(280, 30)), 40);
    EXPECT_EQ(64, m_Render.GetView().rcSource.right);
}

TEST_F(PresenterTest, RefusesPicturesOutsideTheSurfaceOrShortOfTheirRows)
{
    const std::vector<BYTE> large = Quadrants(1922, 1082);
    const std::vector<BYTE> picture = Quadrants(64, 32);
    struct Case
    {
        const char* name;
        int width;
        int height;
        const BYTE* data;
        UINT size;
    };
    const Case cases[] = {
        {"wider than the surface", 1922, 1080, large.data(), static_cast<UINT>(large.size())},
        {"taller than the surface", 1920, 1082, large.data(), static_cast<UINT>(large.size())},
        {"fewer bytes than rows", 64, 32, picture.data(), 100},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(m_Render.DrawFrame(c.width, c.height, c.data, c.size, 0xff101010)) << c.name;

        // The refusal left the lock: a draw on another thread gets through.
        DrawOnThread draw {&m_Render, FALSE};
        HANDLE hThread = ::CreateThread(nullptr, 0, DrawIdleThread, &draw, 0, nullptr);
        ASSERT_NE(nullptr, hThread);
        const bool finished = window_wait::WaitFor([&] { return ::WaitForSingleObject(hThread, 0) == WAIT_OBJECT_0; });
        EXPECT_TRUE(finished) << c.name << ": the presenter's lock was kept";
        if (!finished)
        {
            // Let the stuck thread go so the run can end.
            ::TerminateThread(hThread, 1);
            ::CloseHandle(hThread);
            return;
        }
        ::CloseHandle(hThread);
        EXPECT_TRUE(draw.result) << c.name;
    }
}

TEST_F(PresenterTest, CreateForAVanishedWindowKeepsTheDevice)
{
    HWND hGone = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, m_hParent, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hGone);
    ::DestroyWindow(hGone);
    EXPECT_FALSE(m_Render.Create(hGone, 0, 0));
    EXPECT_TRUE(m_Render.HasDevice());
    EXPECT_TRUE(m_Render.DrawFrame(640, 360, nullptr, 0, 0xff101010));
}

} // namespace
