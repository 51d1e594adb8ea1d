// A channel tile on the test display: what it posts to its parent, the
// names it keeps, its captions, and what it draws while in or out of the
// layout.
#include "tessaly_hd/ui/channel_wnd.h"

#include "shared/core/backup_format.h"
#include "tessaly_hd/ui/hd_messages.h"
#include "tests/support/window_wait.h"
#include "tests/tessaly_hd/ui/tile_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

class TileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Parent.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, RECT {0, 0, 800, 600}, nullptr, 0));
        ASSERT_TRUE(m_Tile.Create(nullptr, nullptr, kTileStyle, RECT {0, 0, 322, 182}, &m_Parent, 2));
        ASSERT_TRUE(m_Tile.InitRender());
        m_Tile.Render().KeepFrameCopies(true);
        window_wait::PumpMessages();
    }
    // The messages the tile posted to its parent since the last call.
    std::vector<MSG> Posted()
    {
        std::vector<MSG> messages;
        MSG msg;
        while (::PeekMessageW(&msg, m_Parent.GetSafeHwnd(), WM_TOGGLE_SINGLE, WM_SELECT_CHANNEL, PM_REMOVE))
            messages.push_back(msg);
        return messages;
    }
    uint32_t Pixel(int x, int y)
    {
        std::vector<uint32_t> pixels;
        if (!m_Tile.Render().ReadBackBuffer(x + 1, y + 1, pixels))
            return 0xdeadbeef;
        return pixels.back() & 0xffffff;
    }
    void Paint() { ::RedrawWindow(m_Tile.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

    CWnd m_Parent;
    CChannelWnd m_Tile;
};

TEST_F(TileTest, ClicksPostToTheParentOnlyFromATileOfTheLayout)
{
    const LPARAM at = MAKELPARAM(20, 20);
    ::SendMessageW(m_Tile.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(m_Tile.GetSafeHwnd(), WM_LBUTTONUP, 0, at);
    ::SendMessageW(m_Tile.GetSafeHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    std::vector<MSG> posted = Posted();
    ASSERT_EQ(2u, posted.size());
    EXPECT_EQ(WM_SELECT_CHANNEL, posted[0].message);
    EXPECT_EQ(2u, posted[0].wParam);
    EXPECT_EQ(1, posted[0].lParam);
    EXPECT_EQ(WM_TOGGLE_SINGLE, posted[1].message);
    EXPECT_EQ(2u, posted[1].wParam);

    m_Tile.m_bVisible = 0;
    ::SendMessageW(m_Tile.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(m_Tile.GetSafeHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(-1, m_Tile.m_ptAnchor.x) << "a click outside the layout started a pan";
}

TEST_F(TileTest, ChannelNamesEndWithinTheirField)
{
    // Each entry is followed by bytes that are not part of it.
    struct Case
    {
        const char* name;
        int format;
        std::vector<char> entry;
        std::wstring expected;
    };
    std::vector<char> fullAnsi(64, 'A');
    fullAnsi.back() = '\0';
    std::vector<char> fullUtf16(64, 0);
    for (int i = 0; i < 62; i += 2)
        fullUtf16[static_cast<size_t>(i)] = 'B';
    std::vector<char> utf32(64, 0);
    std::memcpy(utf32.data(), "C\0\0\0D\0\0\0", 8);
    std::vector<char> shortUtf8(64, 'x');
    std::memcpy(shortUtf8.data(), "Gate\0", 5);
    const Case cases[] = {
        {"ANSI filling its field", FMT_ANSI, fullAnsi, std::wstring(32, L'A')},
        {"UTF-8 filling its field", FMT_UTF8, fullAnsi, std::wstring(32, L'A')},
        {"UTF-8 with its end", FMT_UTF8, shortUtf8, L"Gate"},
        {"UTF-16 filling its field", FMT_UTF16, fullUtf16, std::wstring(16, L'B')},
        {"UTF-32 read as UTF-16", FMT_UTF32, utf32, L"C"},
        {"unknown format keeps the name", 7, fullAnsi, L"C"},
    };
    for (const Case& c : cases)
    {
        m_Tile.SetChannelName(c.format, c.entry.data());
        EXPECT_EQ(c.expected, std::wstring(m_Tile.m_strName.GetString())) << c.name;
    }
}

TEST_F(TileTest, CaptionComesFromThePictureTimeAndTheChannelName)
{
    std::vector<uint8_t> pixels(64 * 2 * 32, 128);
    PICTURE_DESC picture = PictureOf(pixels);
    picture.Channel = 2;
    picture.Time = 1578020645; // 2020-01-03 03:04:05
    picture.BytesPerPixel = 2;
    m_Tile.SetChannelName(FMT_ANSI, "Gate\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0");
    int status = 0;
    EXPECT_EQ(1, CChannelWnd::GetDrawCallback()(&m_Tile, &picture, &status));
    EXPECT_EQ(0, status);
    EXPECT_STREQ(L"CH3  2020/01/03 03:04:05\nGate ", m_Tile.m_szCaption);
    EXPECT_EQ(64, m_Tile.m_nLastWidth);

    // Time 0 keeps the previous caption.
    picture.Time = 0;
    EXPECT_EQ(1, CChannelWnd::GetDrawCallback()(&m_Tile, &picture, &status));
    EXPECT_STREQ(L"CH3  2020/01/03 03:04:05\nGate ", m_Tile.m_szCaption);

    // Idle again (another backup opened): the old caption goes with the
    // picture, from the window's text too, and a picture without a time
    // then shows no caption of the backup before.
    wchar_t szText[64] = L"?";
    ASSERT_EQ(1, CChannelWnd::GetDrawCallback()(&m_Tile, nullptr, &status));
    EXPECT_EQ(0, ::GetWindowTextLengthW(m_Tile.GetSafeHwnd()));
    EXPECT_EQ(0, ::GetWindowTextW(m_Tile.GetSafeHwnd(), szText, 64));
    EXPECT_STREQ(L"", szText);
    EXPECT_EQ(1, CChannelWnd::GetDrawCallback()(&m_Tile, &picture, &status));
    EXPECT_STREQ(L"", m_Tile.m_szCaption);
}

TEST_F(TileTest, PictureOutsideTheLayoutIsKeptAndShownByTheNextPaint)
{
    std::vector<uint8_t> pixels = BrightPixels();
    PICTURE_DESC picture = PictureOf(pixels);
    CCriticalSection pictureLock;
    m_Tile.SetPictureLock(&pictureLock);

    int status = 0;
    ASSERT_EQ(1, CChannelWnd::GetDrawCallback()(&m_Tile, nullptr, &status));
    ASSERT_LT(Pixel(160, 90) & 0xff, 0x40u);
    m_Tile.m_bVisible = 0;
    ASSERT_EQ(1, CChannelWnd::GetDrawCallback()(&m_Tile, &picture, &status));
    EXPECT_LT(Pixel(160, 90) & 0xff, 0x40u) << "drawn while outside the layout";

    m_Tile.m_bVisible = 1;
    Paint();
    EXPECT_GT(Pixel(160, 90) & 0xff, 200u);
    m_Tile.SetPictureLock(nullptr);
}

// The channel's side of a refill: holds the picture lock until the tile's
// paint waits for it, then refills the picture with dark pixels.
struct Refill
{
    CCriticalSection* lock;
    std::vector<uint8_t>* pixels;
    HANDLE held;
    HANDLE release;
};

// Holds the picture lock as a decode thread does through a refill and its
// draw, until the test lets it go (or the wait limit passes, so that a paint
// that waited for the lock cannot hang the test).
DWORD WINAPI RefillThread(LPVOID pParam)
{
    Refill* r = static_cast<Refill*>(pParam);
    r->lock->Lock();
    ::SetEvent(r->held);
    ::WaitForSingleObject(r->release, window_wait::kWaitLimitMs);
    for (size_t i = 0; i < r->pixels->size(); i += 2)
        (*r->pixels)[i] = 16;
    r->lock->Unlock();
    return 0;
}

// The paint reads the picture only under the channel's picture lock, and
// does not wait for it while a decode thread holds it: the window thread
// would otherwise queue behind every Direct3D draw. Once the lock is free
// the tile is painted again, with the refilled picture.
TEST_F(TileTest, PaintNeverWaitsForThePictureLockAndRepaintsOnceItIsFree)
{
    std::vector<uint8_t> pixels = BrightPixels();
    PICTURE_DESC picture = PictureOf(pixels);
    CCriticalSection pictureLock;
    m_Tile.SetPictureLock(&pictureLock);
    int status = 0;
    ASSERT_EQ(1, CChannelWnd::GetDrawCallback()(&m_Tile, &picture, &status));
    ASSERT_GT(Pixel(160, 90) & 0xff, 200u);

    Refill refill {&pictureLock, &pixels, ::CreateEventW(nullptr, TRUE, FALSE, nullptr),
                   ::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE hThread = ::CreateThread(nullptr, 0, RefillThread, &refill, 0, nullptr);
    ASSERT_NE(nullptr, hThread);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(refill.held, window_wait::kWaitLimitMs));
    Paint();
    const bool bPaintReturnedWhileHeld = ::WaitForSingleObject(hThread, 0) == WAIT_TIMEOUT;
    ::SetEvent(refill.release);
    ::WaitForSingleObject(hThread, INFINITE);
    ::CloseHandle(hThread);
    ::CloseHandle(refill.held);
    ::CloseHandle(refill.release);
    EXPECT_TRUE(bPaintReturnedWhileHeld) << "the paint waited for the channel's lock";
    EXPECT_TRUE(window_wait::WaitFor([&] { return (Pixel(160, 90) & 0xff) < 0x40u; }))
        << "the tile was not painted again with the refilled picture";
    m_Tile.SetPictureLock(nullptr);
}

// Holds the presenter's lock, as a decode thread does through a draw, until
// the window thread's write either queues for the lock or returns without it;
// notes which, and whether the write got through meanwhile.
struct ViewHold
{
    CCriticalSection* lock;
    std::function<bool()> written;
    HANDLE held;
    HANDLE writeReturned;
    bool writerQueued;
    bool writtenWhileHeld;
};

// A thread that starts waiting for a critical section changes its LockCount:
// Wine counts the waiters up from 0, Windows counts them down in steps of 4.
// Either way the value the holder saw alone moves.
LONG LockCountOf(CCriticalSection& lock)
{
    static_assert(std::is_standard_layout<CCriticalSection>::value &&
                      sizeof(CCriticalSection) == sizeof(CRITICAL_SECTION),
                  "CCriticalSection is one CRITICAL_SECTION");
    return static_cast<volatile LONG&>(reinterpret_cast<CRITICAL_SECTION*>(&lock)->LockCount);
}

DWORD WINAPI HoldViewLock(LPVOID pParam)
{
    ViewHold* h = static_cast<ViewHold*>(pParam);
    h->lock->Lock();
    const LONG nAlone = LockCountOf(*h->lock);
    ::SetEvent(h->held);
    const ULONGLONG nDeadline = ::GetTickCount64() + window_wait::kWaitLimitMs;
    while (!h->writerQueued && ::WaitForSingleObject(h->writeReturned, 1) == WAIT_TIMEOUT &&
           ::GetTickCount64() < nDeadline)
        h->writerQueued = LockCountOf(*h->lock) != nAlone;
    h->writtenWhileHeld = h->written();
    h->lock->Unlock();
    return 0;
}

// A draw reads the selection, zoom and source rectangle and rewrites the
// rectangles under the presenter's lock; the window thread's changes to
// them must wait for that lock, or a draw sees half of a change.
TEST_F(TileTest, ViewChangesWaitForThePresentersLock)
{
    std::vector<uint8_t> pixels(1920 * 2 * 1080, 128);
    PICTURE_DESC picture = PictureOf(pixels, 1920, 1080);
    POINT middle {161, 91};
    ::ClientToScreen(m_Tile.GetSafeHwnd(), &middle);
    const HWND hTile = m_Tile.GetSafeHwnd();
    CTilePresenter& render = m_Tile.Render();
    RECT before {};
    auto sourceMoved = [&]
    {
        const RECT now = render.GetView().rcSource;
        return !::EqualRect(&before, &now);
    };

    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> write;
        std::function<bool()> written;
    };
    const Case cases[] = {
        {"selection", [] {}, [&] { m_Tile.SetFrameFlag(1, RENDER_FLAG_SELECTED); },
         [&] { return (render.GetView().nFlags & RENDER_FLAG_SELECTED) != 0; }},
        {"zoom permission", [] {}, [&] { m_Tile.EnableZoom(1); }, [&] { return render.GetView().bZoomEnabled == 1; }},
        {"wheel",
         [&]
         {
             int status = 0;
             CChannelWnd::GetDrawCallback()(&m_Tile, &picture, &status);
             before = render.GetView().rcSource;
         },
         [&] { ::SendMessageW(hTile, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(middle.x, middle.y)); },
         sourceMoved},
        {"drag",
         [&]
         {
             ::SendMessageW(hTile, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 50));
             before = render.GetView().rcSource;
         },
         [&] { ::SendMessageW(hTile, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 45)); }, sourceMoved},
    };
    for (const Case& c : cases)
    {
        c.prepare();
        ASSERT_FALSE(c.written()) << c.name;
        ViewHold hold {&render.Lock(),
                       c.written,
                       ::CreateEventW(nullptr, TRUE, FALSE, nullptr),
                       ::CreateEventW(nullptr, TRUE, FALSE, nullptr),
                       false,
                       false};
        HANDLE hThread = ::CreateThread(nullptr, 0, HoldViewLock, &hold, 0, nullptr);
        ASSERT_NE(nullptr, hThread);
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(hold.held, window_wait::kWaitLimitMs));
        c.write();
        ::SetEvent(hold.writeReturned);
        // The holder lets go by itself within its bound.
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(hThread, static_cast<DWORD>(2 * window_wait::kWaitLimitMs)));
        ::CloseHandle(hThread);
        ::CloseHandle(hold.held);
        ::CloseHandle(hold.writeReturned);
        EXPECT_TRUE(hold.writerQueued) << c.name << ": the write did not wait for the lock";
        EXPECT_FALSE(hold.writtenWhileHeld) << c.name << ": written while a draw held the lock";
        EXPECT_TRUE(c.written()) << c.name;
    }
    ::SendMessageW(hTile, WM_LBUTTONUP, 0, MAKELPARAM(90, 45));
    Posted();
}

TEST_F(TileTest, SelectionFrameFollowsTheFlag)
{
    struct Case
    {
        int on;
        uint32_t frame;
    };
    const Case cases[] = {{1, 0xeb1010}, {1, 0xeb1010}, {0, 0x101010}};
    for (const Case& c : cases)
    {
        m_Tile.SetFrameFlag(c.on, RENDER_FLAG_SELECTED);
        Paint();
        EXPECT_EQ(c.frame, Pixel(0, 0)) << "on " << c.on;
    }
}

TEST_F(TileTest, WheelZoomsOnlyWhenPermittedAndOnceAPictureWasDrawn)
{
    POINT middle {161, 91};
    ::ClientToScreen(m_Tile.GetSafeHwnd(), &middle);
    const WPARAM forward = MAKEWPARAM(0, WHEEL_DELTA);
    const LPARAM at = MAKELPARAM(middle.x, middle.y);

    // Nothing drawn yet with zoom permitted: no source rectangle to zoom.
    m_Tile.EnableZoom(1);
    ::SendMessageW(m_Tile.GetSafeHwnd(), WM_MOUSEWHEEL, forward, at);
    EXPECT_EQ(-1, m_Tile.Render().GetView().rcSource.left);

    std::vector<uint8_t> pixels(1920 * 2 * 1080, 128);
    PICTURE_DESC picture = PictureOf(pixels, 1920, 1080);
    int status = 0;
    ASSERT_EQ(1, CChannelWnd::GetDrawCallback()(&m_Tile, &picture, &status));
    ::SendMessageW(m_Tile.GetSafeHwnd(), WM_MOUSEWHEEL, forward, at);
    const RECT zoomed = m_Tile.Render().GetView().rcSource;
    EXPECT_GT(zoomed.left, 0);
    EXPECT_LT(zoomed.right, 1920);
    EXPECT_EQ(1, m_Tile.Render().GetView().bZoomActive);

    // A drag past the left edge stops the view there.
    ::SendMessageW(m_Tile.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    ::SendMessageW(m_Tile.GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 10));
    EXPECT_EQ(0, m_Tile.Render().GetView().rcSource.left);
    EXPECT_EQ(zoomed.right - zoomed.left, m_Tile.Render().GetView().rcSource.right);
    ::SendMessageW(m_Tile.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(300, 10));
    Posted();

    // Withdrawn permission: the whole picture again, and the wheel does nothing.
    m_Tile.EnableZoom(0);
    ::SendMessageW(m_Tile.GetSafeHwnd(), WM_MOUSEWHEEL, forward, at);
    EXPECT_EQ(-1, m_Tile.Render().GetView().rcSource.left);
}

} // namespace
