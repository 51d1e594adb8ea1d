// The display control in a real window under Wine, in the draw mode the run
// asks for: GDI as users get it, or DirectDraw where the run forces it. Pictures are
// drawn as the playback threads draw them, and what reaches the screen is
// read back from it.
#include "afx/cwnd.h"
#include "orvend_viewer/ui/draw_ctrl.h"
#include "orvend_viewer/ui/viewer_messages.h"
#include "orvend_viewer/ui/wheel_zoom.h"
#include "shared/window/child_presents.h"
#include "tests/support/bmp_file.h"
#include "tests/support/callback_hold.h"
#include "tests/support/output_capture.h"
#include "tests/support/playback_session.h"
#include "tests/support/window_wait.h"

#include <ddraw.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using window_wait::PumpMessages;
using window_wait::WaitFor;

constexpr COLORREF kGreen = RGB(0, 200, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// The control's client area in most tests: the divisions' truncation shows.
constexpr SIZE kClient {1001, 601};

// A recorder's time with a non-zero caption time.
constexpr int32_t kSomeTime = 0x5F000000;

// Posted to the host behind the control's own notices: once it arrives,
// every notice posted before it has arrived too.
constexpr UINT WM_MARKER = WM_APP + 7;

// The control draws through GDI where child windows show no presents: under
// Wine unless the run forces DirectDraw.
bool ExpectGdi()
{
    return !ChildWindowPresentsShow();
}

// A rectangle of a drawing context as colours, row by row.
std::vector<COLORREF> AreaOf(HDC hSource, int x, int y, int nWidth, int nHeight)
{
    BITMAPINFO bmi {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = nWidth;
    bmi.bmiHeader.biHeight = -nHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HBITMAP hDib = ::CreateDIBSection(hSource, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HDC hMem = ::CreateCompatibleDC(hSource);
    HGDIOBJ hOld = ::SelectObject(hMem, hDib);
    ::BitBlt(hMem, 0, 0, nWidth, nHeight, hSource, x, y, SRCCOPY);
    ::GdiFlush();
    std::vector<COLORREF> pixels(size_t(nWidth) * nHeight);
    const auto* p = static_cast<const uint8_t*>(pBits);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = RGB(p[i * 4 + 2], p[i * 4 + 1], p[i * 4]);
    ::SelectObject(hMem, hOld);
    ::DeleteDC(hMem);
    ::DeleteObject(hDib);
    return pixels;
}

// What the screen shows in a rectangle of a window's client area, row by row.
std::vector<COLORREF> ScreenArea(HWND hWnd, const RECT& rc)
{
    POINT origin {rc.left, rc.top};
    ::ClientToScreen(hWnd, &origin);
    HDC hScreen = ::GetDC(nullptr);
    std::vector<COLORREF> pixels = AreaOf(hScreen, origin.x, origin.y, rc.right - rc.left, rc.bottom - rc.top);
    ::ReleaseDC(nullptr, hScreen);
    return pixels;
}

// What a window's own drawing context holds in a rectangle of its client
// area: what was drawn into it, whether or not the screen shows it yet.
std::vector<COLORREF> WindowArea(HWND hWnd, const RECT& rc)
{
    HDC hWindow = ::GetDC(hWnd);
    std::vector<COLORREF> pixels = AreaOf(hWindow, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    ::ReleaseDC(hWnd, hWindow);
    return pixels;
}

// What the control's primary surface holds there. Under Xvfb, what Wine's
// OpenGL renderer presents into a child window never reaches the X screen,
// so in DirectDraw mode the tests read what DirectDraw put on its screen.
std::vector<COLORREF> PrimaryArea(CDrawCtrl& draw, HWND hWnd, const RECT& rc)
{
    std::vector<COLORREF> pixels;
    POINT origin {rc.left, rc.top};
    ::ClientToScreen(hWnd, &origin);
    CSingleLock lock(draw.m_Lock);
    DDSURFACEDESC2 desc {};
    desc.dwSize = sizeof(desc);
    if (!draw.m_pPrimary || FAILED(draw.m_pPrimary->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)))
        return pixels;
    if (desc.ddpfPixelFormat.dwRGBBitCount == 32)
    {
        for (int y = 0; y < rc.bottom - rc.top; ++y)
        {
            const auto* pRow = static_cast<const uint8_t*>(desc.lpSurface) + ptrdiff_t(origin.y + y) * desc.lPitch;
            for (int x = 0; x < rc.right - rc.left; ++x)
            {
                const uint8_t* p = pRow + size_t(origin.x + x) * 4;
                pixels.push_back(RGB(p[2], p[1], p[0]));
            }
        }
    }
    draw.m_pPrimary->Unlock(nullptr);
    return pixels;
}

bool Contains(const std::vector<COLORREF>& pixels, COLORREF clr)
{
    for (COLORREF pixel : pixels)
        if (pixel == clr)
            return true;
    return false;
}

RECT ClientRectOf(HWND hWnd)
{
    RECT rc {};
    ::GetClientRect(hWnd, &rc);
    return rc;
}

// A window's place in its parent's client area.
RECT PlaceOf(HWND hWnd)
{
    RECT rc {};
    ::GetWindowRect(hWnd, &rc);
    ::MapWindowPoints(nullptr, ::GetParent(hWnd), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

std::string Describe(const RECT& rc)
{
    return "(" + std::to_string(rc.left) + ", " + std::to_string(rc.top) + ", " + std::to_string(rc.right) + ", " +
           std::to_string(rc.bottom) + ")";
}

std::string DescribeColour(COLORREF clr)
{
    char szText[16];
    std::snprintf(szText, sizeof(szText), "#%02X%02X%02X", GetRValue(clr), GetGValue(clr), GetBValue(clr));
    return szText;
}

// A BGRA picture as a decoder hands it to the control. Most tests show an
// upper half of one colour and a lower half of another, with the rows in the
// order the device type's decoder delivers them.
struct TestPicture
{
    std::vector<uint8_t> pixels;
    PICTURE_INFO info {};

    TestPicture(int nChannel, int nWidth, int nHeight, bool bBottomUp, COLORREF clrUpper = kGreen,
                COLORREF clrLower = kBlue)
        : TestPicture(nChannel, nWidth, nHeight,
                      [=](int, int nRow)
                      {
                          const int nShownRow = bBottomUp ? nHeight - 1 - nRow : nRow;
                          return nShownRow < nHeight / 2 ? clrUpper : clrLower;
                      })
    {
    }

    // A picture whose pixel x of stored row nRow has the colour colourAt(x, nRow).
    TestPicture(int nChannel, int nWidth, int nHeight, const std::function<COLORREF(int, int)>& colourAt)
        : pixels(size_t(nWidth) * nHeight * 4)
    {
        for (int nRow = 0; nRow < nHeight; ++nRow)
        {
            for (int x = 0; x < nWidth; ++x)
            {
                const COLORREF clr = colourAt(x, nRow);
                uint8_t* p = &pixels[(size_t(nRow) * nWidth + x) * 4];
                p[0] = GetBValue(clr);
                p[1] = GetGValue(clr);
                p[2] = GetRValue(clr);
                p[3] = 0xFF;
            }
        }
        InitPictureInfo(info);
        info.pPixels = pixels.data();
        info.nChannel = nChannel;
        info.nTime = kSomeTime;
        info.nFrameType = FRAME_TYPE_I;
        info.nWidth = nWidth;
        info.nHeight = nHeight;
    }
};

// Stands between the playback threads and the display control: keeps its own
// copy of each channel's last picture as it was handed to the control, and
// can hold a drawing thread before a chosen picture reaches the control.
class CTeeTarget : public IPictureTarget
{
public:
    struct KEPT
    {
        PICTURE_INFO info {};
        std::vector<uint8_t> pixels;
    };
    using HOLD = std::function<bool(const PICTURE_INFO&)>;

    explicit CTeeTarget(CDrawCtrl& draw) : m_draw(draw) {}

    int Draw(PICTURE_INFO* pPicture) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_hold && m_hold(*pPicture))
            {
                m_bHolding = true;
                if (!m_released.wait_for(lock, kCallbackHoldLimit, [this] { return !m_hold; }))
                    ADD_FAILURE() << "a held draw was never released";
                m_bHolding = false;
            }
            if (pPicture->pPixels && pPicture->nChannel >= 0 && pPicture->nChannel < MAX_CHANNELS)
            {
                KEPT& kept = m_kept[pPicture->nChannel];
                kept.info = *pPicture;
                kept.pixels.assign(pPicture->pPixels,
                                   pPicture->pPixels + size_t(pPicture->nWidth) * pPicture->nHeight * 4);
                kept.info.pPixels = kept.pixels.data();
            }
            ++m_nDrawn;
        }
        return m_draw.Draw(pPicture);
    }
    int IsSingleView() const override { return m_draw.IsSingleView(); }
    int GetSingleChannel() const override { return m_draw.GetSingleChannel(); }
    int64_t GetLastDrawnPos() const override { return m_draw.GetLastDrawnPos(); }

    void HoldWhen(HOLD hold)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = std::move(hold);
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = nullptr;
        m_released.notify_all();
    }
    bool Holding() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bHolding;
    }
    int Drawn() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nDrawn;
    }
    KEPT Kept(int nChannel) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        KEPT kept = m_kept[nChannel];
        kept.info.pPixels = kept.pixels.empty() ? nullptr : kept.pixels.data();
        return kept;
    }

private:
    CDrawCtrl& m_draw;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    HOLD m_hold;
    bool m_bHolding = false;
    int m_nDrawn = 0;
    KEPT m_kept[MAX_CHANNELS];
};

// Lets a held drawing thread go on leaving a scope, before the playback
// threads are stopped.
struct ReleaseOnExit
{
    CTeeTarget& tee;
    ~ReleaseOnExit() { tee.Release(); }
};

// The main window's stand-in: it records the single-view notices.
class CHostWnd : public CWnd
{
public:
    std::vector<int> m_views;
    int m_nMarkers = 0;

protected:
    afx_msg LRESULT OnSingleView(WPARAM wParam, LPARAM)
    {
        m_views.push_back(static_cast<int>(wParam));
        return 0;
    }
    afx_msg LRESULT OnMarker(WPARAM, LPARAM)
    {
        ++m_nMarkers;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHostWnd, CWnd)
ON_MESSAGE(WM_SINGLE_VIEW, &CHostWnd::OnSingleView)
ON_MESSAGE(WM_MARKER, &CHostWnd::OnMarker)
END_MESSAGE_MAP()

class DrawCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host.CreateEx(WS_EX_TOPMOST, nullptr, L"host", WS_POPUP | WS_VISIBLE, 20, 20, kClient.cx + 40,
                                    kClient.cy + 40, nullptr, nullptr));
        PumpMessages();
    }

    void TearDown() override
    {
        m_pDraw.reset();
        m_host.DestroyWindow();
        PumpMessages();
    }

    // A control of the type, with the client area given, laid out and
    // painted; the notices of its creation are dropped.
    CDrawCtrl& MakeControl(int nDeviceType, const BK_INFO_V2* pInfo = nullptr, SIZE client = kClient)
    {
        m_pDraw.reset();
        if (pInfo)
        {
            m_pDraw = std::make_unique<CDrawCtrl>(*pInfo, nDeviceType);
        }
        else
        {
            BK_INFO_V1 idle {};
            m_pDraw = std::make_unique<CDrawCtrl>(idle, nDeviceType);
        }
        // The border takes one pixel on each side.
        const RECT rc {10, 10, 10 + client.cx + 2, 10 + client.cy + 2};
        EXPECT_TRUE(m_pDraw->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, rc, &m_host, 0));
        TakeViews();
        return *m_pDraw;
    }

    HWND Channel(int nChannel) const { return m_pDraw->m_ChannelWnd[nChannel].m_hWnd; }

    // Every single-view notice posted so far.
    std::vector<int> TakeViews()
    {
        const int nMarkers = m_host.m_nMarkers;
        m_host.PostMessage(WM_MARKER);
        WaitFor([&] { return m_host.m_nMarkers > nMarkers; });
        std::vector<int> views;
        views.swap(m_host.m_views);
        return views;
    }

    void DoubleClick(int nChannel)
    {
        m_pDraw->m_ChannelWnd[nChannel].SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    }

    int VisibleWindows() const
    {
        int nCount = 0;
        for (const CChannelWnd& wnd : m_pDraw->m_ChannelWnd)
        {
            const RECT rc = ClientRectOf(wnd.m_hWnd);
            nCount += rc.right > 0 && rc.bottom > 0;
        }
        return nCount;
    }

    void ExpectFullSize(int nChannel)
    {
        const RECT rc = PlaceOf(Channel(nChannel));
        EXPECT_EQ(Describe(RECT {0, 0, kClient.cx, kClient.cy}), Describe(rc)) << "channel window " << nChannel;
        EXPECT_EQ(1, VisibleWindows());
    }

    // What the control shows in a rectangle of a window's client area, row by row.
    std::vector<COLORREF> ShownArea(HWND hWnd, const RECT& rc) const
    {
        if (m_pDraw->m_nDrawMode == DRAW_DDRAW)
            return PrimaryArea(*m_pDraw, hWnd, rc);
        return ScreenArea(hWnd, rc);
    }

    COLORREF ShownPixel(HWND hWnd, int x, int y) const
    {
        const std::vector<COLORREF> pixels = ShownArea(hWnd, RECT {x, y, x + 1, y + 1});
        return pixels.empty() ? CLR_INVALID : pixels[0];
    }

    bool Shows(HWND hWnd, int x, int y, COLORREF clr) const
    {
        return WaitFor([&] { return ShownPixel(hWnd, x, y) == clr; });
    }

    // Some pixel of the rectangle (client coordinates) shows the colour.
    bool AreaHas(HWND hWnd, const RECT& rc, COLORREF clr) const
    {
        return WaitFor([&] { return Contains(ShownArea(hWnd, rc), clr); });
    }

    // Something else draws over a window, where the control's pictures go.
    void PaintOver(HWND hWnd, COLORREF clr)
    {
        RECT rc = ClientRectOf(hWnd);
        if (m_pDraw->m_nDrawMode == DRAW_DDRAW)
        {
            ::MapWindowPoints(hWnd, nullptr, reinterpret_cast<POINT*>(&rc), 2);
            DDBLTFX fx {};
            fx.dwSize = sizeof(fx);
            fx.dwFillColor = (GetRValue(clr) << 16) | (GetGValue(clr) << 8) | GetBValue(clr);
            CSingleLock lock(m_pDraw->m_Lock);
            m_pDraw->m_pPrimary->Blt(&rc, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
        }
        else
        {
            HDC hDC = ::GetDC(hWnd);
            HBRUSH hBrush = ::CreateSolidBrush(clr);
            ::FillRect(hDC, &rc, hBrush);
            ::DeleteObject(hBrush);
            ::ReleaseDC(hWnd, hDC);
        }
    }

    // The picture's halves in a window, sampled away from the captions.
    void ExpectHalves(HWND hWnd, COLORREF clrUpper = kGreen, COLORREF clrLower = kBlue)
    {
        const RECT rc = ClientRectOf(hWnd);
        const int x = rc.right / 2;
        EXPECT_TRUE(Shows(hWnd, x, rc.bottom / 4, clrUpper))
            << "upper half of " << rc.right << " x " << rc.bottom << ": "
            << DescribeColour(ShownPixel(hWnd, x, rc.bottom / 4));
        EXPECT_TRUE(Shows(hWnd, x, rc.bottom * 3 / 4, clrLower))
            << "lower half: " << DescribeColour(ShownPixel(hWnd, x, rc.bottom * 3 / 4));
    }

    // What the control drew into a window, read where it drew it: from the
    // primary surface in DirectDraw mode, from the window in GDI mode (the
    // screen may show it a little later).
    std::vector<COLORREF> DrawnArea(HWND hWnd, const RECT& rc) const
    {
        if (m_pDraw->m_nDrawMode == DRAW_DDRAW)
            return PrimaryArea(*m_pDraw, hWnd, rc);
        return WindowArea(hWnd, rc);
    }

    // What a channel window holds now, and what it holds once the picture
    // is drawn into it again: the same, pixel for pixel, when the window
    // showed that picture.
    void ExpectShowing(int nChannel, const CTeeTarget::KEPT& kept)
    {
        const HWND hWnd = Channel(nChannel);
        const RECT rc = ClientRectOf(hWnd);
        const std::vector<COLORREF> shown = DrawnArea(hWnd, rc);
        PICTURE_INFO picture = kept.info;
        m_pDraw->Redraw(&picture, FALSE);
        const std::vector<COLORREF> drawn = DrawnArea(hWnd, rc);
        ASSERT_FALSE(drawn.empty());
        ASSERT_EQ(drawn.size(), shown.size());
        size_t nDiffer = 0;
        for (size_t i = 0; i < drawn.size(); ++i)
            nDiffer += drawn[i] != shown[i];
        EXPECT_EQ(0u, nDiffer) << "pixels of channel " << nChannel + 1 << " that are not its last picture";
    }

    CHostWnd m_host;
    std::unique_ptr<CDrawCtrl> m_pDraw;
};

// ---------------------------------------------------------------------------
// Set-up and pictures

TEST_F(DrawCtrlTest, CreateChoosesTheDrawModeAndStartsWithTheWholeGrid)
{
    COutputCapture capture;
    CDrawCtrl& draw = MakeControl(3);
    if (ExpectGdi())
    {
        EXPECT_EQ(DRAW_GDI, draw.m_nDrawMode);
        EXPECT_TRUE(capture.HasDebugLine(L"Create DRAW_GDI"));
        EXPECT_EQ(nullptr, draw.m_pDD);
    }
    else
    {
        EXPECT_EQ(DRAW_DDRAW, draw.m_nDrawMode);
        EXPECT_TRUE(capture.HasDebugLine(L"Create DRAW_DDRAW"));
        EXPECT_NE(nullptr, draw.m_pComposeSurface);
        EXPECT_NE(nullptr, draw.m_Font[1].GetSafeHandle());
    }
    EXPECT_EQ(MAX_DIVISION, draw.m_nDivision);
    EXPECT_EQ(MAX_CHANNELS, VisibleWindows());
    EXPECT_EQ(Describe(RECT {800, 450, 1000, 600}), Describe(PlaceOf(Channel(19))));
}

struct UprightCase
{
    int nDeviceType;
    bool bBottomUp;
    int nWidth;
    int nHeight;
};

TEST_F(DrawCtrlTest, BottomUpAndTopDownPicturesComeOutUpright)
{
    const UprightCase cases[] = {
        {1, true, 704, 576},                          // MPEG-4 recorders deliver bottom-up rows
        {2, true, 352, 288},    {3, false, 704, 576}, // every other type top-down
        {13, false, 1280, 720},                       // a camera, shown alone at full size
        {21, false, 960, 576},
    };
    for (const UprightCase& c : cases)
    {
        SCOPED_TRACE("device type " + std::to_string(c.nDeviceType));
        CDrawCtrl& draw = MakeControl(c.nDeviceType);
        TestPicture picture(0, c.nWidth, c.nHeight, c.bBottomUp);
        EXPECT_EQ(1, draw.Draw(&picture.info));
        ExpectHalves(Channel(0));
    }
}

struct CaptionCase
{
    int nDeviceType;
    const wchar_t* pszTitle;
    bool bRedText; // "CH1 ..." in red
    bool bTitle;   // the title in white
    bool bLetter;  // the frame-type letter in yellow
};

TEST_F(DrawCtrlTest, CaptionsShowChannelTimeTitleAndFrameType)
{
    const CaptionCase cases[] = {
        {3, L"Gate", true, true, true},  {3, L"", true, false, true},
        {6, L"Door", false, true, true},                               // a camera with its title only
        {6, L"", false, false, true},    {0, L"", true, false, false}, // the idle control
    };
    for (const CaptionCase& c : cases)
    {
        SCOPED_TRACE("device type " + std::to_string(c.nDeviceType) + " with title \"" +
                     std::string(c.pszTitle, c.pszTitle + wcslen(c.pszTitle)) + "\"");
        CDrawCtrl& draw = MakeControl(c.nDeviceType);
        if (!IsIpCameraType(c.nDeviceType))
            DoubleClick(0);
        draw.m_strChannelName[0] = c.pszTitle;
        TestPicture picture(0, 704, 576, false);
        draw.Draw(&picture.info);
        const HWND hWnd = Channel(0);
        ExpectHalves(hWnd);

        const RECT rc = ClientRectOf(hWnd);
        const std::vector<COLORREF> text = ShownArea(hWnd, RECT {3, 3, 200, 19});
        const std::vector<COLORREF> title = ShownArea(hWnd, RECT {3, 19, 80, 36});
        // The letter sits 20 pixels in from the corner of the picture as
        // composed, which DirectDraw may have stretched to the window.
        const std::vector<COLORREF> letter = ShownArea(hWnd, RECT {rc.right - 45, rc.bottom - 45, rc.right, rc.bottom});
        if (c.nDeviceType == 6)
        {
            // The title takes the first line.
            EXPECT_EQ(c.bTitle, Contains(text, kWhite));
        }
        else
        {
            EXPECT_EQ(c.bTitle, Contains(title, kWhite));
        }
        EXPECT_EQ(c.bRedText, Contains(text, kRed));
        EXPECT_EQ(c.bRedText || c.bTitle, Contains(text, kBlack)) << "the outline";
        // Only the DirectDraw mode draws the letter.
        EXPECT_EQ(c.bLetter && !ExpectGdi(), Contains(letter, kYellow));
    }
}

// ---------------------------------------------------------------------------
// Layout

struct DivisionCase
{
    int nDivision;
    int nWindows;
    SIZE cell;
    // Two windows of the page and their places, then one off the page.
    int nFirst;
    RECT rcFirst;
    int nSecond;
    RECT rcSecond;
    int nHidden;
};

TEST_F(DrawCtrlTest, DivisionsPlaceTheirPageAndReportTheGrid)
{
    // A 1001 x 601 client: cells truncate and the last column and row of
    // pixels belong to no window.
    const DivisionCase cases[] = {
        {0, 4, {500, 300}, 0, {0, 0, 500, 300}, 3, {500, 300, 1000, 600}, 4},
        {1, 4, {500, 300}, 4, {0, 0, 500, 300}, 7, {500, 300, 1000, 600}, 3},
        {2, 4, {500, 300}, 8, {0, 0, 500, 300}, 9, {500, 0, 1000, 300}, 12},
        {3, 4, {500, 300}, 12, {0, 0, 500, 300}, 14, {0, 300, 500, 600}, 16},
        {4, 4, {500, 300}, 16, {0, 0, 500, 300}, 19, {500, 300, 1000, 600}, 0},
        {5, 9, {333, 200}, 0, {0, 0, 333, 200}, 8, {666, 400, 999, 600}, 9},
        {6, 9, {333, 200}, 9, {0, 0, 333, 200}, 17, {666, 400, 999, 600}, 18},
        {7, 2, {333, 200}, 18, {0, 0, 333, 200}, 19, {333, 0, 666, 200}, 17},
        {8, 16, {250, 150}, 0, {0, 0, 250, 150}, 15, {750, 450, 1000, 600}, 16},
        {9, 4, {250, 150}, 16, {0, 0, 250, 150}, 19, {750, 0, 1000, 150}, 15},
        {10, 20, {200, 150}, 0, {0, 0, 200, 150}, 19, {800, 450, 1000, 600}, 20},
    };
    CDrawCtrl& draw = MakeControl(3);
    for (const DivisionCase& c : cases)
    {
        SCOPED_TRACE("division " + std::to_string(c.nDivision));
        draw.SetDivision(c.nDivision);
        EXPECT_EQ(std::vector<int> {-1}, TakeViews());
        EXPECT_EQ(c.nWindows, VisibleWindows());
        EXPECT_EQ(c.cell.cx, draw.m_nCellWidth);
        EXPECT_EQ(c.cell.cy, draw.m_nCellHeight);
        EXPECT_EQ(Describe(c.rcFirst), Describe(PlaceOf(Channel(c.nFirst))));
        EXPECT_EQ(Describe(c.rcSecond), Describe(PlaceOf(Channel(c.nSecond))));
        if (c.nHidden < MAX_CHANNELS)
        {
            EXPECT_EQ(Describe(RECT {0, 0, 0, 0}), Describe(PlaceOf(Channel(c.nHidden))));
        }
    }
}

TEST_F(DrawCtrlTest, APageWithEmptyCellsClearsThePicturesLeftThere)
{
    if (ExpectGdi())
        GTEST_SKIP() << "the control is cleared through DirectDraw only";
    CDrawCtrl& draw = MakeControl(3);
    // Channel 8 in the 5 x 4 grid covers (400, 150) - (600, 300).
    TestPicture picture(7, 704, 576, false);
    draw.Draw(&picture.info);
    ASSERT_TRUE(Shows(draw, 500, 280, kBlue));
    // Division 7 covers only the top row's first two thirds.
    draw.SetDivision(7);
    EXPECT_TRUE(Shows(draw, 500, 280, kBlack));
}

TEST_F(DrawCtrlTest, ADoubleClickShowsOneChannelAloneAndTheNextOneTheGridAgain)
{
    CDrawCtrl& draw = MakeControl(3);
    draw.SetZoom(1, 4, RECT {0, 0, 100, 100});
    DoubleClick(5);
    EXPECT_EQ(std::vector<int> {5}, TakeViews());
    ExpectFullSize(5);
    EXPECT_EQ(1, draw.IsSingleView());
    EXPECT_EQ(5, draw.GetSingleChannel());
    EXPECT_EQ(0, draw.GetZoom().bZoom);
    EXPECT_EQ(0, draw.GetZoom().nLevel);

    DoubleClick(5);
    EXPECT_EQ(std::vector<int> {-1}, TakeViews());
    EXPECT_EQ(0, draw.IsSingleView());
    EXPECT_EQ(MAX_CHANNELS, VisibleWindows());
    EXPECT_EQ(Describe(RECT {0, 150, 200, 300}), Describe(PlaceOf(Channel(5))));
}

// A division button ends a single view without touching the selection; the
// next double click must still show the window clicked, and ending a single
// view must leave no window selected.
TEST_F(DrawCtrlTest, AfterADivisionButtonADoubleClickShowsTheWindowClicked)
{
    CDrawCtrl& draw = MakeControl(3);
    DoubleClick(2);
    EXPECT_EQ(std::vector<int> {2}, TakeViews());
    draw.m_bSingle = 0; // what a division button does
    draw.SetDivision(8);
    EXPECT_EQ(std::vector<int> {-1}, TakeViews());

    DoubleClick(4);
    EXPECT_EQ(std::vector<int> {4}, TakeViews());
    ExpectFullSize(4);

    DoubleClick(4);
    EXPECT_EQ(std::vector<int> {-1}, TakeViews());
    for (const CChannelWnd& wnd : draw.m_ChannelWnd)
        EXPECT_EQ(0, wnd.m_bSelected) << "channel window " << wnd.m_nChannel;
    DoubleClick(2);
    EXPECT_EQ(std::vector<int> {2}, TakeViews());
    ExpectFullSize(2);
}

TEST_F(DrawCtrlTest, ACameraIsAlwaysShownAsChannelOneAlone)
{
    CDrawCtrl& draw = MakeControl(13);
    ExpectFullSize(0);
    EXPECT_EQ(1, draw.IsSingleView());
    DoubleClick(0);
    EXPECT_EQ(std::vector<int> {}, TakeViews());
    EXPECT_EQ(1, draw.IsSingleView());
    draw.m_bSingle = 0;
    draw.SetDivision(0);
    EXPECT_EQ(std::vector<int> {0}, TakeViews());
    ExpectFullSize(0);
}

TEST_F(DrawCtrlTest, ASingleChannelBackupShowsTheLowestChannelOfItsMask)
{
    BK_INFO_V2 info {};
    info.BKTYPE = BK_SINGLE_CHANNEL;
    info.ChannelMask = 0x18; // channels 4 and 5
    CDrawCtrl& draw = MakeControl(5, &info);
    ExpectFullSize(3);
    EXPECT_EQ(3, draw.GetSingleChannel());
    // A double click cannot end it: the layout shows the channel again.
    DoubleClick(3);
    EXPECT_EQ(std::vector<int> {3}, TakeViews());
    ExpectFullSize(3);

    info.ChannelMask = 0;
    MakeControl(5, &info);
    m_pDraw->SetDivision(10);
    EXPECT_EQ(std::vector<int> {}, TakeViews());
    EXPECT_EQ(0, VisibleWindows());
}

// ---------------------------------------------------------------------------
// Repainting

TEST_F(DrawCtrlTest, ARepaintOfANeverDrawnChannelShowsBlackWithItsNumber)
{
    struct RepaintCase
    {
        int nDeviceType;
        const wchar_t* pszLog;
    };
    const RepaintCase cases[] = {{3, L"RePaint DVR"}, {20, L"RePaint IP"}, {13, nullptr}};
    for (const RepaintCase& c : cases)
    {
        SCOPED_TRACE("device type " + std::to_string(c.nDeviceType));
        COutputCapture capture;
        MakeControl(c.nDeviceType);
        const HWND hWnd = Channel(0);
        ::InvalidateRect(hWnd, nullptr, TRUE);
        EXPECT_TRUE(WaitFor([&] { return capture.HasDebugLine(L"RePaint end\n"); }));
        EXPECT_TRUE(capture.HasDebugLine(L"RePaint start\n"));
        if (c.pszLog)
        {
            EXPECT_TRUE(capture.HasDebugLine(c.pszLog));
        }
        const RECT rc = ClientRectOf(hWnd);
        EXPECT_TRUE(Shows(hWnd, rc.right / 2, rc.bottom / 2, kBlack));
        if (c.nDeviceType != 13)
        {
            EXPECT_TRUE(AreaHas(hWnd, RECT {3, 3, 60, 19}, kRed)) << "\"CH1\"";
        }
    }
}

TEST_F(DrawCtrlTest, ARepaintShowsTheLastPictureAgain)
{
    CDrawCtrl& draw = MakeControl(3);
    TestPicture picture(0, 704, 576, false);
    draw.Draw(&picture.info);
    const HWND hWnd = Channel(0);
    ExpectHalves(hWnd);
    PaintOver(hWnd, kWhite);
    const RECT rc = ClientRectOf(hWnd);
    ASSERT_TRUE(Shows(hWnd, rc.right / 2, rc.bottom / 4, kWhite));

    ::InvalidateRect(hWnd, nullptr, TRUE);
    ExpectHalves(hWnd);
}

// A picture of 4 x 4 blocks of different colours: shown at a window's size,
// every pixel away from the blocks' edges has its block's colour, where a
// cut of the picture at another size has other colours.
struct BlockPicture : TestPicture
{
    static constexpr int kBlocks = 4;

    static COLORREF BlockColour(int nColumn, int nRow)
    {
        return RGB(40 + 60 * nColumn, 40 + 60 * nRow, nColumn == nRow ? 230 : 20);
    }

    BlockPicture(int nChannel, int nWidth, int nHeight)
        : TestPicture(nChannel, nWidth, nHeight,
                      [=](int x, int y) { return BlockColour(x * kBlocks / nWidth, y * kBlocks / nHeight); })
    {
    }
};

// Pixels of a window that do not show the block picture scaled to the
// window's present size, counted away from the blocks' edges, the captions
// and the frame-type letter.
size_t BlockMismatches(const std::vector<COLORREF>& shown, int nWidth, int nHeight)
{
    constexpr int kEdge = 4;
    constexpr int kCaptionRows = 40;
    constexpr int kLetter = 45;
    if (shown.size() != size_t(nWidth) * nHeight)
        return shown.size() + 1;
    size_t nMismatches = 0;
    for (int y = kCaptionRows; y < nHeight; ++y)
    {
        for (int x = 0; x < nWidth; ++x)
        {
            if (x >= nWidth - kLetter && y >= nHeight - kLetter)
                continue;
            const int nColumn = x * BlockPicture::kBlocks / nWidth;
            const int nRow = y * BlockPicture::kBlocks / nHeight;
            if (std::abs(x - (nColumn * nWidth / BlockPicture::kBlocks)) < kEdge ||
                std::abs(x - ((nColumn + 1) * nWidth / BlockPicture::kBlocks)) < kEdge ||
                std::abs(y - (nRow * nHeight / BlockPicture::kBlocks)) < kEdge ||
                std::abs(y - ((nRow + 1) * nHeight / BlockPicture::kBlocks)) < kEdge)
                continue;
            const COLORREF clrWanted = BlockPicture::BlockColour(nColumn, nRow);
            const COLORREF clr = shown[size_t(y) * nWidth + x];
            nMismatches += std::abs(GetRValue(clr) - GetRValue(clrWanted)) > 3 ||
                           std::abs(GetGValue(clr) - GetGValue(clrWanted)) > 3 ||
                           std::abs(GetBValue(clr) - GetBValue(clrWanted)) > 3;
        }
    }
    return nMismatches;
}

// Channel windows are moved with repainting: one whose size changes shows its
// kept picture scaled to the new size, also when it keeps its origin, where
// the window system asks for no repaint by itself.
TEST_F(DrawCtrlTest, AChannelWindowWhoseSizeChangesShowsItsPictureAtTheNewSize)
{
    enum CHANGE
    {
        SHRINK_IN_PLACE, // the control shrinks: channel 1 keeps its origin
        SINGLE_TO_GRID,  // channel 1 alone, then the grid again
    };
    for (const CHANGE change : {SHRINK_IN_PLACE, SINGLE_TO_GRID})
    {
        SCOPED_TRACE(change == SHRINK_IN_PLACE ? "shrunk in place" : "single view to grid");
        CDrawCtrl& draw = MakeControl(3, nullptr, SIZE {1000, 600});
        draw.SetDivision(0);
        if (change == SINGLE_TO_GRID)
            DoubleClick(0);
        const HWND hWnd = Channel(0);
        BlockPicture picture(0, 704, 576);
        draw.Draw(&picture.info);
        RECT rc = ClientRectOf(hWnd);
        ASSERT_TRUE(WaitFor([&] { return BlockMismatches(ShownArea(hWnd, rc), rc.right, rc.bottom) == 0; }))
            << "first drawn at " << Describe(rc);

        if (change == SHRINK_IN_PLACE)
            draw.MoveWindow(10, 10, 802, 502); // cells of 400 x 250
        else
            DoubleClick(0);
        PumpMessages();
        rc = ClientRectOf(hWnd);
        ASSERT_EQ(change == SHRINK_IN_PLACE ? Describe(RECT {0, 0, 400, 250}) : Describe(RECT {0, 0, 500, 300}),
                  Describe(PlaceOf(hWnd)));
        size_t nMismatches = 0;
        EXPECT_TRUE(WaitFor(
            [&]
            {
                nMismatches = BlockMismatches(ShownArea(hWnd, rc), rc.right, rc.bottom);
                return nMismatches == 0;
            }))
            << nMismatches << " pixels of channel 1 that are not its picture at " << Describe(rc);
    }
}

// The playback threads refill a display-ring slot, or free a decoder's
// buffer, as soon as Draw returns: a repaint must still show what was drawn.
TEST_F(DrawCtrlTest, ARepaintShowsThePictureAsDrawnWhateverBecomesOfTheCallersBuffer)
{
    enum AFTER_DRAW
    {
        REFILLED,
        FREED,
    };
    for (const AFTER_DRAW after : {REFILLED, FREED})
    {
        SCOPED_TRACE(after == REFILLED ? "refilled" : "freed");
        CDrawCtrl& draw = MakeControl(3);
        TestPicture picture(0, 704, 576, false);
        // Memory of its own, so that a read after the free faults.
        auto* pBuffer = static_cast<uint8_t*>(
            ::VirtualAlloc(nullptr, picture.pixels.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        ASSERT_NE(nullptr, pBuffer);
        std::memcpy(pBuffer, picture.pixels.data(), picture.pixels.size());
        picture.info.pPixels = pBuffer;
        draw.Draw(&picture.info);
        const HWND hWnd = Channel(0);
        ExpectHalves(hWnd);

        if (after == REFILLED)
        {
            const TestPicture other(1, 704, 576, false, kRed, kYellow);
            std::memcpy(pBuffer, other.pixels.data(), other.pixels.size());
        }
        else
        {
            ::VirtualFree(pBuffer, 0, MEM_RELEASE);
        }
        PaintOver(hWnd, kWhite);
        const RECT rc = ClientRectOf(hWnd);
        ASSERT_TRUE(Shows(hWnd, rc.right / 2, rc.bottom / 4, kWhite));
        ::InvalidateRect(hWnd, nullptr, TRUE);
        ExpectHalves(hWnd);
        if (after == REFILLED)
            ::VirtualFree(pBuffer, 0, MEM_RELEASE);
    }
}

// The copy a test keeps of a picture is the straight decode of its frame.
void ExpectStraightDecode(const BACKUP_REFERENCE& ref, const CTeeTarget::KEPT& kept)
{
    const auto it = ref.pictureAt.find(kept.info.nPosition);
    ASSERT_NE(ref.pictureAt.end(), it) << "no video frame at " << kept.info.nPosition;
    EXPECT_EQ(it->second, HashBytes(kept.pixels.data(), kept.pixels.size()))
        << "picture of channel " << kept.info.nChannel + 1 << " at " << kept.info.nPosition;
}

// The ring model's display thread draws from display-ring slots that the
// decode thread fills again at once, with any channel's picture or sound.
TEST_F(DrawCtrlTest, AfterPlayAndPauseARelayoutShowsEachChannelsOwnLastPicture)
{
    const wchar_t kFixture[] = L"main_plain.rmv"; // 4 channels of 704 x 576, ring model
    const BACKUP_REFERENCE ref = LoadBackupReference(kFixture);
    ASSERT_FALSE(ref.records.empty());
    CDrawCtrl& draw = MakeControl(ref.nDeviceType);
    CTeeTarget tee(draw);
    CRingSession session(kFixture);
    ASSERT_TRUE(session.Open());
    session.m_ring.Attach(&session.m_reader, &tee, &session.m_audio, session.m_window.Handle());
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(WaitFor(
        [&]
        {
            for (int nChannel = 0; nChannel < 4; ++nChannel)
                if (tee.Kept(nChannel).pixels.empty())
                    return false;
            return tee.Drawn() >= 40;
        }));

    // Paused, with the display idle: what each channel drew last stays.
    g_PlayState = PLAYSTATE_PAUSE;
    session.m_state.m_nLastCommand = PLAYSTATE_PAUSE;
    const uint32_t nDisplayIdle = session.m_ring.m_Stats.nDisplayIdlePasses;
    ASSERT_TRUE(WaitFor([&] { return session.m_ring.m_Stats.nDisplayIdlePasses > nDisplayIdle + 1; }));

    draw.SetDivision(0);
    for (int nChannel = 0; nChannel < 4; ++nChannel)
        ::UpdateWindow(Channel(nChannel));
    for (int nChannel = 0; nChannel < 4; ++nChannel)
    {
        const CTeeTarget::KEPT kept = tee.Kept(nChannel);
        ExpectStraightDecode(ref, kept);
        ExpectShowing(nChannel, kept);
    }
    EXPECT_EQ(0, session.m_ring.StopPlayThreads());
}

// In GDI mode the grid's pictures are made at their windows' size by the
// decoder and go to the windows as they are; the single view and the
// DirectDraw mode get whole pictures.
TEST_F(DrawCtrlTest, InTheGdiGridPicturesArriveAtTheirWindowsSize)
{
    const wchar_t kFixture[] = L"main_plain.rmv"; // 4 channels of 704 x 576, ring model
    CDrawCtrl& draw = MakeControl(5);
    draw.SetDivision(MAX_DIVISION); // cells of 200 x 150
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    EXPECT_EQ(ExpectGdi(), draw.GetShownSize(0, nWidth, nHeight));
    CRingSession session(kFixture);
    ASSERT_TRUE(session.Open());
    session.m_ring.Attach(&session.m_reader, &draw, &session.m_audio, session.m_window.Handle());
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(WaitFor(
        [&]
        {
            for (int nChannel = 0; nChannel < 4; ++nChannel)
                // A repaint before the first picture keeps the blank one.
                if (!draw.m_KeptPicture[nChannel].pPixels ||
                    draw.m_KeptPicture[nChannel].pPixels == draw.m_pBlankPicture.get())
                    return false;
            return true;
        }));
    ASSERT_TRUE(session.Settle());
    PumpMessages();
    for (int nChannel = 0; nChannel < 4; ++nChannel)
    {
        SCOPED_TRACE("channel " + std::to_string(nChannel + 1));
        const PICTURE_INFO& kept = draw.m_KeptPicture[nChannel];
        ASSERT_NE(nullptr, kept.pPixels);
        if (!ExpectGdi())
        {
            EXPECT_EQ(704, kept.nWidth);
            continue;
        }
        EXPECT_EQ(1, kept.bShownSize);
        ASSERT_EQ(200, kept.nWidth);
        ASSERT_EQ(150, kept.nHeight);
        // Below the captions the window holds the picture's own pixels.
        const HWND hWnd = Channel(nChannel);
        const std::vector<COLORREF> shown = DrawnArea(hWnd, RECT {0, 40, 200, 150});
        ASSERT_EQ(size_t(200) * 110, shown.size());
        size_t nDiffer = 0;
        for (int y = 40; y < 150; ++y)
        {
            for (int x = 0; x < 200; ++x)
            {
                const uint8_t* p = kept.pPixels + (size_t(y) * 200 + x) * 4;
                nDiffer += shown[size_t(y - 40) * 200 + x] != RGB(p[2], p[1], p[0]);
            }
        }
        EXPECT_EQ(0u, nDiffer);
    }
    EXPECT_EQ(0, session.m_ring.StopPlayThreads());

    // Shown alone, a channel gets whole pictures.
    DoubleClick(0);
    EXPECT_FALSE(draw.GetShownSize(0, nWidth, nHeight));
}

// The per-channel model draws from each channel decoder's own buffer, which
// the decoder frees and makes anew when the picture size changes.
TEST_F(DrawCtrlTest, ARepaintAfterAChannelsPictureSizeChangedShowsItsLastPicture)
{
    const wchar_t kFixture[] = L"playback_ndap_resize.rmv"; // channel 1: 704 x 576, then 352 x 288
    const BACKUP_REFERENCE ref = LoadBackupReference(kFixture);
    ASSERT_FALSE(ref.records.empty());
    CDrawCtrl& draw = MakeControl(ref.nDeviceType);
    CTeeTarget tee(draw);
    // Held with its first smaller picture decoded: the decoder's buffer of
    // the larger pictures is gone, the control has not seen the new one.
    tee.HoldWhen([](const PICTURE_INFO& picture)
                 { return picture.nChannel == 0 && picture.pPixels && picture.nWidth == 352; });
    CChannelSession session(kFixture);
    ReleaseOnExit release {tee};
    ASSERT_TRUE(session.Open());
    session.m_model.Attach(&session.m_reader, &tee, &session.m_audio);
    ASSERT_TRUE(session.Start());
    session.Command(PLAYSTATE_PLAY, 2);
    ASSERT_TRUE(WaitFor([&] { return tee.Holding(); }));

    const CTeeTarget::KEPT kept = tee.Kept(0);
    ASSERT_EQ(704, kept.info.nWidth);
    ExpectStraightDecode(ref, kept);
    const HWND hWnd = Channel(0);
    PaintOver(hWnd, kWhite);
    ::InvalidateRect(hWnd, nullptr, TRUE);
    ::UpdateWindow(hWnd);
    ExpectShowing(0, kept);

    tee.Release();
    EXPECT_EQ(0, session.m_model.StopPlayThreads());
}

// ---------------------------------------------------------------------------
// Faults

TEST_F(DrawCtrlTest, ALostSurfaceDropsOnePictureAndIsMadeAnew)
{
    if (ExpectGdi())
        GTEST_SKIP() << "no surfaces without DirectDraw";
    CDrawCtrl& draw = MakeControl(3);
    DoubleClick(0);
    TestPicture first(0, 704, 576, false);
    draw.Draw(&first.info);
    ExpectHalves(Channel(0));

    // A display mode change loses every surface of the DirectDraw object;
    // it shows once the object makes its next surface.
    DDSURFACEDESC2 mode {};
    mode.dwSize = sizeof(mode);
    ASSERT_EQ(DD_OK, draw.m_pDD->GetDisplayMode(&mode));
    ASSERT_EQ(DD_OK, draw.m_pDD->SetDisplayMode(mode.dwWidth, mode.dwHeight, mode.ddpfPixelFormat.dwRGBBitCount, 0, 0));
    DDSURFACEDESC2 small {};
    small.dwSize = sizeof(small);
    small.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    small.dwWidth = 8;
    small.dwHeight = 8;
    small.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface7* pSmall = nullptr;
    ASSERT_EQ(DD_OK, draw.m_pDD->CreateSurface(&small, &pSmall, nullptr));
    pSmall->Release();
    ASSERT_EQ(DDERR_SURFACELOST, draw.m_pPictureSurface->IsLost());

    const HGDIOBJ hFont = draw.m_Font[0].GetSafeHandle();
    TestPicture second(0, 704, 576, false, kBlue, kGreen);
    EXPECT_EQ(1, draw.Draw(&second.info));
    ASSERT_NE(nullptr, draw.m_KeptPicture[0].pPixels);
    EXPECT_EQ(0, std::memcmp(first.pixels.data(), draw.m_KeptPicture[0].pPixels, first.pixels.size()))
        << "the picture was dropped";
    ASSERT_NE(nullptr, draw.m_pPictureSurface);
    EXPECT_EQ(DD_OK, draw.m_pPictureSurface->IsLost());
    EXPECT_EQ(hFont, draw.m_Font[0].GetSafeHandle()) << "the fonts are kept";
    EXPECT_EQ(DRAW_DDRAW, draw.m_nDrawMode);

    draw.Draw(&second.info);
    ExpectHalves(Channel(0), kBlue, kGreen);
}

TEST_F(DrawCtrlTest, PicturesLargerThanTheSurfaceAreCutAndShownUpright)
{
    const UprightCase cases[] = {
        {3, false, 1920, 1100}, // a 720 x 576 surface
        {1, true, 1920, 1100},
        {13, false, 2560, 1440}, // a 1920 x 1100 surface
    };
    for (const UprightCase& c : cases)
    {
        SCOPED_TRACE("device type " + std::to_string(c.nDeviceType));
        CDrawCtrl& draw = MakeControl(c.nDeviceType);
        if (!IsIpCameraType(c.nDeviceType))
            DoubleClick(0);
        // A zoom in force whose rectangle was never set.
        draw.SetZoom(1, 0, RECT {});
        TestPicture picture(0, c.nWidth, c.nHeight, c.bBottomUp);
        EXPECT_EQ(1, draw.Draw(&picture.info));
        const HWND hWnd = Channel(0);
        const RECT rc = ClientRectOf(hWnd);
        EXPECT_TRUE(Shows(hWnd, rc.right / 2, rc.bottom / 4, kGreen));
        EXPECT_TRUE(Shows(hWnd, rc.right / 2, rc.bottom - 8, kBlue));
        if (!ExpectGdi())
        {
            const PICTURE_SIZE surface = GetPictureSurfaceSize(c.nDeviceType);
            const DRAW_ZOOM zoom = draw.GetZoom();
            EXPECT_EQ(Describe(RECT {0, 0, surface.nWidth, surface.nHeight}), Describe(zoom.rcPicture));
            EXPECT_EQ(Describe(zoom.rcPicture), Describe(zoom.rcZoom));
        }
    }
}

TEST_F(DrawCtrlTest, PicturesAndRepaintsOfChannelsOutsideTheGridAreDropped)
{
    CDrawCtrl& draw = MakeControl(3);
    COutputCapture capture;
    TestPicture picture(MAX_CHANNELS, 704, 576, false);
    EXPECT_EQ(0, draw.Draw(&picture.info));
    picture.info.nChannel = -1;
    EXPECT_EQ(0, draw.Redraw(&picture.info, TRUE));
    EXPECT_EQ(0, draw.m_nShownTime.load());
    EXPECT_EQ(0, draw.SendMessage(WM_CHANNEL_REPAINT, 0, MAX_CHANNELS));
    EXPECT_EQ(0, draw.SendMessage(WM_CHANNEL_REPAINT, 0, -1));
    PumpMessages();
    EXPECT_FALSE(capture.HasDebugLine(L"RePaint start\n"));
}

// ---------------------------------------------------------------------------
// Bookkeeping

TEST_F(DrawCtrlTest, ThePositionsFollowTheReferenceChannelAndTheTimeAnyChannel)
{
    CDrawCtrl& draw = MakeControl(3);
    IPictureTarget& target = draw;
    TestPicture picture(2, 64, 48, false);
    picture.info.nPosition = 0x100000000LL; // beyond 32 bits
    target.Draw(&picture.info);
    EXPECT_EQ(0x100000000LL, draw.m_nShownPos.load());
    EXPECT_EQ(0x100000000LL, target.GetLastDrawnPos());
    EXPECT_EQ(kSomeTime, draw.m_nShownTime.load());

    picture.info.nChannel = 0;
    picture.info.nPosition = 200;
    picture.info.nTime = kSomeTime + 1;
    target.Draw(&picture.info);
    EXPECT_EQ(0x100000000LL, draw.m_nShownPos.load()) << "channel 3 came first";
    EXPECT_EQ(200, target.GetLastDrawnPos());
    EXPECT_EQ(kSomeTime + 1, draw.m_nShownTime.load());

    picture.info.nChannel = 2;
    picture.info.nPosition = 300;
    picture.info.nTime = 0;
    target.Draw(&picture.info);
    EXPECT_EQ(0x100000000LL, draw.m_nShownPos.load());
    EXPECT_EQ(200, target.GetLastDrawnPos());
    EXPECT_EQ(0, draw.m_nShownTime.load());

    picture.info.nPosition = 400;
    picture.info.nTime = kSomeTime;
    draw.Redraw(&picture.info, FALSE);
    EXPECT_EQ(400, draw.m_nShownPos.load());
    EXPECT_EQ(200, target.GetLastDrawnPos()) << "a repaint is not remembered";
}

// The playback threads draw while the operator changes the layout: no draw
// may deadlock against a repaint or a clear, and every draw is counted.
TEST_F(DrawCtrlTest, AThreadDrawsWhileTheLayoutChanges)
{
    CDrawCtrl& draw = MakeControl(3);
    IPictureTarget& target = draw;
    std::vector<std::unique_ptr<TestPicture>> pictures;
    for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel)
        pictures.push_back(std::make_unique<TestPicture>(nChannel, 176, 144, false));
    constexpr int kDraws = 200;
    std::atomic<bool> bDone {false};
    std::thread worker(
        [&]
        {
            for (int i = 0; i < kDraws; ++i)
            {
                PICTURE_INFO info = pictures[i % MAX_CHANNELS]->info;
                info.nPosition = i + 1;
                target.Draw(&info);
            }
            bDone = true;
        });
    int nStep = 0;
    const bool bFinished = WaitFor(
        [&]
        {
            ++nStep;
            if (nStep % 5 == 0)
                DoubleClick(nStep % MAX_CHANNELS);
            else
                draw.SetDivision(nStep % (MAX_DIVISION + 1));
            return bDone.load();
        });
    if (!bFinished)
    {
        worker.detach();
        FAIL() << "the drawing thread did not finish";
    }
    worker.join();
    EXPECT_EQ(kDraws, target.GetLastDrawnPos());
}

TEST_F(DrawCtrlTest, WheelNotchesAndPansWhilePicturesAreDrawnAreNeverUndone)
{
    // A playback thread draws the channel shown alone all the while; each
    // notch and each pan goes on from the zoom the one before left.
    CDrawCtrl& draw = MakeControl(3);
    DoubleClick(0);
    TestPicture picture(0, 704, 576, false);
    draw.Draw(&picture.info);
    std::atomic<bool> bStop {false};
    std::thread drawer(
        [&]
        {
            while (!bStop)
                draw.Draw(&picture.info);
        });
    const UI_RECT rcWhole {0, 0, 704, 576};
    const UI_RECT rcWindow = ToUiRect(ClientRectOf(Channel(0)));
    UI_RECT rcExpected = rcWhole;
    int nLevel = 0;
    for (int i = 0; i < 24; ++i)
    {
        const int32_t nDelta = i < 16 ? WHEEL_DELTA : -WHEEL_DELTA;
        const int32_t x = UiRectWidth(rcWindow) * (i % 5) / 4;
        const int32_t y = UiRectHeight(rcWindow) * (i % 3) / 2;
        const WHEEL_ZOOM_RESULT expected =
            WheelZoom(WHEEL_ZOOM_INPUT {nLevel, nDelta, rcExpected, rcWhole, rcWindow, x, y});
        draw.ZoomByWheel(nDelta, x, y, rcWindow);
        rcExpected = expected.rcZoom;
        nLevel = expected.nLevel;
        EXPECT_EQ(Describe(ToRect(rcExpected)), Describe(draw.GetZoom().rcZoom)) << "notch " << i;
        const int32_t nDx = (i % 2 ? 40 : -25);
        const int32_t nDy = (i % 3 ? -30 : 15);
        PanZoomRect(rcExpected, rcWhole, nDx, nDy);
        draw.PanZoom(nDx, nDy);
        EXPECT_EQ(Describe(ToRect(rcExpected)), Describe(draw.GetZoom().rcZoom)) << "pan after notch " << i;
    }
    bStop = true;
    drawer.join();
}

TEST_F(DrawCtrlTest, ADragPansTheZoomedPictureOnlyWhileZoomed)
{
    CDrawCtrl& draw = MakeControl(3);
    DoubleClick(0);
    TestPicture picture(0, 704, 576, false);
    draw.Draw(&picture.info);
    CChannelWnd& wnd = draw.m_ChannelWnd[0];

    draw.SetZoom(0, 0, RECT {200, 100, 500, 400});
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    wnd.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(160, 100));
    EXPECT_EQ(Describe(RECT {200, 100, 500, 400}), Describe(draw.GetZoom().rcZoom)) << "zoom level 0";

    draw.SetZoom(1, 10, RECT {200, 100, 500, 400});
    wnd.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(220, 100));
    const RECT rcDragged = draw.GetZoom().rcZoom;
    EXPECT_LT(rcDragged.left, 200) << "dragged right: content further left";
    EXPECT_EQ(300, rcDragged.right - rcDragged.left);
    EXPECT_EQ(Describe(RECT {0, 100, 0, 400}), Describe(RECT {0, rcDragged.top, 0, rcDragged.bottom}));
    wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(220, 100));
    EXPECT_EQ(0, wnd.m_bDragging);
    wnd.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(400, 300));
    EXPECT_EQ(Describe(rcDragged), Describe(draw.GetZoom().rcZoom)) << "no drag without the button";
}

// ---------------------------------------------------------------------------
// Zoom and captions as users see them in either draw mode

// A picture whose red is its column and whose green its row as shown, scaled
// to 0..255: a shown pixel's colour tells which point of the picture it came
// from, to within a pixel or two.
TestPicture PointPicture(int nChannel, int nWidth, int nHeight, bool bBottomUp)
{
    return TestPicture(nChannel, nWidth, nHeight,
                       [=](int x, int nRow)
                       {
                           const int nShownRow = bBottomUp ? nHeight - 1 - nRow : nRow;
                           return RGB(x * 255 / (nWidth - 1), nShownRow * 255 / (nHeight - 1), 0);
                       });
}

// Window pixels whose colour is not the point of rcSource (in the picture's
// pixels) that the window stretched over it shows there, off the captions;
// the first few are described.
size_t SourceMismatches(const std::vector<COLORREF>& shown, int nWindowWidth, int nWindowHeight, const RECT& rcSource,
                        int nPictureWidth, int nPictureHeight, std::string& strFirst)
{
    constexpr int kTolerance = 3;
    size_t nBad = 0;
    for (int y = nWindowHeight / 8; y < nWindowHeight * 7 / 8; y += nWindowHeight / 24)
    {
        for (int x = nWindowWidth / 20; x < nWindowWidth * 9 / 10; x += nWindowWidth / 30)
        {
            const double fx = rcSource.left + (x + 0.5) * (rcSource.right - rcSource.left) / nWindowWidth - 0.5;
            const double fy = rcSource.top + (y + 0.5) * (rcSource.bottom - rcSource.top) / nWindowHeight - 0.5;
            const int nRed = int(std::max(0.0, std::min(fx, nPictureWidth - 1.0)) * 255 / (nPictureWidth - 1) + 0.5);
            const int nGreen =
                int(std::max(0.0, std::min(fy, nPictureHeight - 1.0)) * 255 / (nPictureHeight - 1) + 0.5);
            const COLORREF clr = shown[size_t(y) * nWindowWidth + x];
            if (std::abs(GetRValue(clr) - nRed) <= kTolerance && std::abs(GetGValue(clr) - nGreen) <= kTolerance)
                continue;
            if (++nBad <= 3)
                strFirst += " at (" + std::to_string(x) + ", " + std::to_string(y) + ") " + DescribeColour(clr) +
                            " for red " + std::to_string(nRed) + " green " + std::to_string(nGreen) + ";";
        }
    }
    return nBad;
}

struct ZoomCase
{
    const char* pszWhat;
    int nDeviceType;
    bool bBottomUp;
    int nNotches; // wheel notches forward at the point, as the main window turns them
    POINT ptWheel;
    POINT ptDrag; // then a drag by this much over the window; (0, 0): none
};

TEST_F(DrawCtrlTest, TheChannelShownAloneShowsTheZoomSourceStretchedToItsWindow)
{
    const ZoomCase cases[] = {
        {"level 0: the whole picture", 3, false, 0, {500, 300}, {0, 0}},
        {"level 10 around the middle", 3, false, 10, {500, 300}, {0, 0}},
        {"level 29 at the top left: cut at the edges", 3, false, 29, {40, 30}, {0, 0}},
        {"level 20 bottom-up, near the bottom right", 1, true, 20, {950, 560}, {0, 0}},
        {"level 15, then dragged left and up", 3, false, 15, {300, 200}, {-240, -90}},
        {"level 8, dragged far past the corner", 1, true, 8, {500, 300}, {4000, 4000}},
    };
    constexpr int kWidth = 256;
    constexpr int kHeight = 200;
    for (const ZoomCase& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        CDrawCtrl& draw = MakeControl(c.nDeviceType);
        DoubleClick(0);
        const HWND hWnd = Channel(0);
        CChannelWnd& wnd = draw.m_ChannelWnd[0];
        TestPicture picture = PointPicture(0, kWidth, kHeight, c.bBottomUp);
        draw.Draw(&picture.info);
        EXPECT_EQ(Describe(RECT {0, 0, kWidth, kHeight}), Describe(draw.GetZoom().rcPicture))
            << "the last picture's size";

        // The main window's wheel, notch by notch.
        const RECT rcClient = ClientRectOf(hWnd);
        for (int i = 0; i < c.nNotches; ++i)
        {
            ASSERT_TRUE(draw.ZoomByWheel(WHEEL_DELTA, c.ptWheel.x, c.ptWheel.y, ToUiRect(rcClient)).bChanged);
        }
        if (c.ptDrag.x != 0 || c.ptDrag.y != 0)
        {
            const RECT rcBefore = draw.GetZoom().rcZoom;
            wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(500, 300));
            wnd.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500 + c.ptDrag.x / 2, 300 + c.ptDrag.y / 2));
            wnd.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500 + c.ptDrag.x, 300 + c.ptDrag.y));
            wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(500 + c.ptDrag.x, 300 + c.ptDrag.y));
            const RECT rcAfter = draw.GetZoom().rcZoom;
            EXPECT_EQ(rcBefore.right - rcBefore.left, rcAfter.right - rcAfter.left) << "a pan keeps the size";
            EXPECT_EQ(c.ptDrag.x<0, rcAfter.left> rcBefore.left) << "dragged left: content further right";
            EXPECT_TRUE(rcAfter.left >= 0 && rcAfter.top >= 0 && rcAfter.right <= kWidth && rcAfter.bottom <= kHeight)
                << Describe(rcAfter);
        }
        const RECT rcSource = draw.GetZoom().rcZoom;
        if (c.nNotches == 0)
            EXPECT_EQ(Describe(RECT {0, 0, kWidth, kHeight}), Describe(rcSource));
        else
            EXPECT_LT(rcSource.right - rcSource.left, kWidth);

        const auto ExpectShowsSource = [&](const char* pszWhen)
        {
            std::string strFirst;
            size_t nBad = 0;
            EXPECT_TRUE(WaitFor(
                [&]
                {
                    strFirst.clear();
                    nBad = SourceMismatches(ShownArea(hWnd, rcClient), rcClient.right, rcClient.bottom, rcSource,
                                            kWidth, kHeight, strFirst);
                    return nBad == 0;
                }))
                << pszWhen << ": " << nBad << " points off " << Describe(rcSource) << ":" << strFirst;
        };

        // Paused: the window repaints its kept picture from the new source.
        wnd.InvalidateRect(nullptr, FALSE);
        ExpectShowsSource("repainted");

        // Playing: the next picture comes out zoomed alike.
        PaintOver(hWnd, kBlack);
        draw.Draw(&picture.info);
        ExpectShowsSource("drawn");
    }
}

TEST_F(DrawCtrlTest, APictureMadeAtTheGridsSizeIsShownWithTheZoomOfTheWholePicture)
{
    // The last picture before the single view began was made at a grid
    // cell's size; the zoom set on whole pictures applies to it in proportion.
    if (!ExpectGdi())
        GTEST_SKIP() << "DirectDraw is handed whole pictures only";
    CDrawCtrl& draw = MakeControl(3);
    DoubleClick(0);
    TestPicture whole = PointPicture(0, 512, 400, false);
    draw.Draw(&whole.info);
    draw.SetZoom(1, 15, RECT {128, 100, 384, 300});
    TestPicture small = PointPicture(0, 256, 200, false);
    small.info.bShownSize = 1;
    draw.Draw(&small.info);
    const HWND hWnd = Channel(0);
    const RECT rcClient = ClientRectOf(hWnd);
    std::string strFirst;
    size_t nBad = 0;
    EXPECT_TRUE(WaitFor(
        [&]
        {
            strFirst.clear();
            nBad = SourceMismatches(ShownArea(hWnd, rcClient), rcClient.right, rcClient.bottom, RECT {64, 50, 192, 150},
                                    256, 200, strFirst);
            return nBad == 0;
        }))
        << nBad << " points off:" << strFirst;
    EXPECT_EQ(Describe(RECT {128, 100, 384, 300}), Describe(draw.GetZoom().rcZoom)) << "the zoom stays in whole pixels";
    EXPECT_EQ(Describe(RECT {0, 0, 512, 400}), Describe(draw.GetZoom().rcPicture));
}

// The columns of a caption row band that hold the caption's red text.
int RedTextWidth(const std::vector<COLORREF>& band, int nWidth)
{
    int nFirst = -1;
    int nLast = -1;
    for (size_t i = 0; i < band.size(); ++i)
    {
        if (band[i] != kRed)
            continue;
        const int x = int(i % size_t(nWidth));
        nFirst = nFirst < 0 ? x : std::min(nFirst, x);
        nLast = std::max(nLast, x);
    }
    return nFirst < 0 ? 0 : nLast - nFirst + 1;
}

// How wide a text's red ink comes out in a font (null: a context's default
// font), drawn on its own.
int InkWidth(HFONT hFont, const wchar_t* pszText)
{
    constexpr int kWidth = 200;
    constexpr int kHeight = 24;
    HDC hScreen = ::GetDC(nullptr);
    HDC hDC = ::CreateCompatibleDC(hScreen);
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, kWidth, kHeight);
    HGDIOBJ hOldBitmap = ::SelectObject(hDC, hBitmap);
    const RECT rc {0, 0, kWidth, kHeight};
    ::FillRect(hDC, &rc, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    HGDIOBJ hOldFont = hFont ? ::SelectObject(hDC, hFont) : nullptr;
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, kRed);
    ::TextOutW(hDC, 5, 5, pszText, int(wcslen(pszText)));
    if (hOldFont)
        ::SelectObject(hDC, hOldFont);
    const int nInk = RedTextWidth(AreaOf(hDC, 0, 0, kWidth, kHeight), kWidth);
    ::SelectObject(hDC, hOldBitmap);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hDC);
    ::ReleaseDC(nullptr, hScreen);
    return nInk;
}

TEST_F(DrawCtrlTest, CaptionsAreDrawnInTheCaptionFontsOfTheWindowsWidth)
{
    // A wide window takes the 15-pixel font, a small one the 12-pixel font;
    // device type 22 keeps a context's default font. The caption's width on
    // the screen tells the fonts apart.
    struct FontCase
    {
        int nDeviceType;
        bool bSingle;
        int nFont; // 0, 1, or -1 for the default font
    };
    const FontCase cases[] = {{3, true, 1}, {3, false, 0}, {22, true, -1}};
    for (const FontCase& c : cases)
    {
        SCOPED_TRACE("device type " + std::to_string(c.nDeviceType) + (c.bSingle ? " alone" : " in the grid"));
        CDrawCtrl& draw = MakeControl(c.nDeviceType);
        if (c.bSingle && !IsIpCameraType(c.nDeviceType))
            DoubleClick(0);
        ASSERT_EQ(c.nFont >= 0, draw.m_Font[0].GetSafeHandle() != nullptr);
        ASSERT_EQ(c.nFont >= 0, draw.m_Font[1].GetSafeHandle() != nullptr);
        TestPicture picture(0, 704, 576, false, kGreen, kGreen);
        picture.info.nTime = 0; // "CH1 ": the caption's width is the font's alone
        draw.Draw(&picture.info);
        const HWND hWnd = Channel(0);
        const RECT rc = ClientRectOf(hWnd);
        // The font the caption must be in, and one it would come out in
        // otherwise: the default font, or for type 22 the wide window's font.
        CFont wide;
        wide.CreateFont(15, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"MS Sans Serif");
        const HFONT hExpected = c.nFont >= 0 ? static_cast<HFONT>(draw.m_Font[c.nFont].GetSafeHandle()) : nullptr;
        const HFONT hOther = c.nFont >= 0 ? nullptr : static_cast<HFONT>(wide.GetSafeHandle());
        const int nExpected = InkWidth(hExpected, L"CH1");
        const int nOther = InkWidth(hOther, L"CH1");
        ASSERT_GT(std::abs(nExpected - nOther), 1) << "the fonts must differ to be told apart";
        // DirectDraw composes at most at its surface's size and stretches
        // that to a larger window.
        const int nComposed = draw.m_nDrawMode == DRAW_DDRAW
                                  ? std::min<int>(rc.right, GetPictureSurfaceSize(c.nDeviceType).nWidth)
                                  : rc.right;
        const int nStretched = (nExpected * rc.right + nComposed / 2) / nComposed;
        const int nTolerance = nComposed < rc.right ? 1 : 0;
        int nShown = 0;
        EXPECT_TRUE(WaitFor(
            [&]
            {
                nShown = RedTextWidth(ShownArea(hWnd, RECT {0, 0, rc.right, 24 * rc.right / nComposed}), rc.right);
                return std::abs(nShown - nStretched) <= nTolerance;
            }))
            << "red caption " << nShown << " pixels wide, in the font " << nStretched << ", in the other " << nOther;
    }
}

// ---------------------------------------------------------------------------
// Still image

using test_bmp::BmpPixel;
using test_bmp::TempPath;
using test_bmp::U32At;

TEST_F(DrawCtrlTest, SaveBitmapWritesTheControlsPlaceOnTheScreen)
{
    CDrawCtrl& draw = MakeControl(3);
    DoubleClick(0);
    TestPicture picture(0, 704, 576, false);
    draw.Draw(&picture.info);
    ExpectHalves(Channel(0));

    const std::wstring path = TempPath(L"draw_ctrl_capture.bmp");
    ASSERT_EQ(TRUE, draw.SaveBitmap(path.c_str()));
    const std::vector<uint8_t> bytes = test_bmp::ReadWholeFile(path);
    ::DeleteFileW(path.c_str());
    // The window with its border: 1003 x 603, rows of 3012 bytes.
    ASSERT_EQ(54u + 3012u * 603u, bytes.size());
    EXPECT_EQ('B', bytes[0]);
    EXPECT_EQ('M', bytes[1]);
    EXPECT_EQ(bytes.size(), U32At(bytes, 2));
    EXPECT_EQ(54u, U32At(bytes, 10));
    EXPECT_EQ(1003u, U32At(bytes, 18));
    EXPECT_EQ(603u, U32At(bytes, 22));
    EXPECT_EQ(3012u * 603u, U32At(bytes, 34));
    // What the screen holds there: the picture itself in GDI mode. (Under
    // Xvfb, DirectDraw's output into a child window stays off the X screen.)
    RECT rcWindow {};
    draw.GetWindowRect(&rcWindow);
    HDC hScreen = ::GetDC(nullptr);
    for (const POINT pt : {POINT {501, 150}, POINT {501, 450}, POINT {0, 0}, POINT {1002, 602}})
    {
        const COLORREF clrScreen = ::GetPixel(hScreen, rcWindow.left + pt.x, rcWindow.top + pt.y);
        EXPECT_EQ(DescribeColour(clrScreen), DescribeColour(BmpPixel(bytes, pt.x, pt.y)))
            << "at " << pt.x << ", " << pt.y;
    }
    ::ReleaseDC(nullptr, hScreen);
    if (ExpectGdi())
    {
        EXPECT_EQ(DescribeColour(kGreen), DescribeColour(BmpPixel(bytes, 501, 150)));
        EXPECT_EQ(DescribeColour(kBlue), DescribeColour(BmpPixel(bytes, 501, 450)));
    }
}

TEST_F(DrawCtrlTest, SaveBitmapOfATinyControlAndOfAPathThatCannotBeWritten)
{
    // A 1 x 1 window: one row of 3 pixel bytes and one byte of padding.
    CDrawCtrl& draw = MakeControl(0, nullptr, SIZE {-1, -1});
    const std::wstring path = TempPath(L"draw_ctrl_tiny.bmp");
    ASSERT_EQ(TRUE, draw.SaveBitmap(path.c_str()));
    const std::vector<uint8_t> bytes = test_bmp::ReadWholeFile(path);
    ::DeleteFileW(path.c_str());
    ASSERT_EQ(58u, bytes.size());
    EXPECT_EQ(0, bytes[57]);

    const std::wstring missing = TempPath(L"no_such_folder\\capture.bmp");
    EXPECT_EQ(FALSE, draw.SaveBitmap(missing.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(missing.c_str()));
}

} // namespace
