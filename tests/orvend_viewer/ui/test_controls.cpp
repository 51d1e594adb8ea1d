// The image button, the bitmap slider and the memory DC in a real dialog under
// Wine: clicks, keys and mouse moves sent as messages, the slider's posted
// notifications, radio groups, the hover frame, and the drawn pixels read
// back from the window.
#include "afx/cbitmap.h"
#include "afx/cdialog.h"
#include "orvend_viewer/ui/image_button.h"
#include "shared/window/bitmap_slider.h"
#include "shared/window/mem_dc.h"
#include "tests/orvend_viewer/ui/test_controls_res.h"
#include "tests/support/window_pixels.h"
#include "tests/support/window_wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

using window_pixels::At;
using window_pixels::ParkCursor;
using window_pixels::PixelOf;
using window_pixels::ShowOnTop;
using window_pixels::ShowsColour;
using window_pixels::WindowSize;
using window_wait::PumpMessages;
using window_wait::WaitFor;

// The four frame colours differ in every channel, so a pixel read back from a button tells which
// strip frame it shows: kNormal for frame 0, kPressed for frame 1, kHover for frame 2, and kUnused
// for the fourth frame, which no state should ever show.
constexpr COLORREF kNormal = RGB(200, 0, 0);
constexpr COLORREF kPressed = RGB(0, 160, 0);
constexpr COLORREF kHover = RGB(0, 0, 220);
constexpr COLORREF kUnused = RGB(230, 230, 0);
// kChannel and kActiveChannel fill the slider's two channel bitmaps and kThumb its thumb; kKey
// fills the border of the keyed thumb, where the channel should show through.
constexpr COLORREF kChannel = RGB(128, 128, 128);
constexpr COLORREF kActiveChannel = RGB(0, 100, 200);
constexpr COLORREF kThumb = RGB(255, 255, 255);
constexpr COLORREF kKey = RGB(255, 0, 255);

// Filled rectangles side by side, as wide as the widths given.
HBITMAP MakeBands(int nHeight, const std::vector<std::pair<int, COLORREF>>& bands)
{
    // The bitmap is as wide as all bands together: MakeStrip(20, 20, 2) gives 20 + 20 + 20 + 22 =
    // 82 pixels.
    int nWidth = 0;
    for (const auto& band : bands)
        nWidth += band.first;
    // The bitmap is made compatible with the screen DC, not with the new memory DC, because a
    // fresh memory DC holds a 1x1 monochrome bitmap and would give a monochrome result that loses
    // the colours.
    HDC hScreen = ::GetDC(nullptr);
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, nWidth, nHeight);
    HDC hDC = ::CreateCompatibleDC(hScreen);
    // The old object is kept so the bitmap can be selected out again before returning; a bitmap
    // still selected into a DC cannot be selected into the control's own DC.
    HGDIOBJ hOld = ::SelectObject(hDC, hBitmap);
    int x = 0;
    for (const auto& band : bands)
    {
        // Each band gets its own brush, deleted right after its fill, so no GDI object is left
        // behind per band.
        HBRUSH hBrush = ::CreateSolidBrush(band.second);
        const RECT rc {x, 0, x + band.first, nHeight};
        ::FillRect(hDC, &rc, hBrush);
        ::DeleteObject(hBrush);
        x += band.first;
    }
    ::SelectObject(hDC, hOld);
    ::DeleteDC(hDC);
    ::ReleaseDC(nullptr, hScreen);
    // The caller gets the handle; nothing here deletes it, and the tests pass it straight to a
    // control's setter.
    return hBitmap;
}

// Frames run normal, pressed, hover, unused, each nFrameWidth wide; nExtra widens only the last
// one, so the strip's width stops being a multiple of four while the first three frames keep their
// places.
HBITMAP MakeStrip(int nFrameWidth, int nHeight, int nExtra = 0)
{
    return MakeBands(
        nHeight,
        {{nFrameWidth, kNormal}, {nFrameWidth, kPressed}, {nFrameWidth, kHover}, {nFrameWidth + nExtra, kUnused}});
}

// A square in the key colour with an inner square of kThumb, its border
// nBorder wide.
HBITMAP MakeKeyedThumb(int nSize, int nBorder)
{
    // The whole square starts in kKey, then the inner square is painted over it:
    // MakeKeyedThumb(20, 4) leaves kThumb in (4,4)-(16,16) and a 4-pixel kKey border, so the
    // top-left pixel is the key colour.
    HBITMAP hBitmap = MakeBands(nSize, {{nSize, kKey}});
    // A memory DC made for the screen is enough here, since the bitmap already exists and only
    // needs painting.
    HDC hDC = ::CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = ::SelectObject(hDC, hBitmap);
    HBRUSH hBrush = ::CreateSolidBrush(kThumb);
    const RECT rc {nBorder, nBorder, nSize - nBorder, nSize - nBorder};
    ::FillRect(hDC, &rc, hBrush);
    ::DeleteObject(hBrush);
    ::SelectObject(hDC, hOld);
    ::DeleteDC(hDC);
    return hBitmap;
}

// One slider notification as the dialog received it: the message, the control id from wParam and
// the position from lParam; operator== lets a vector of them be compared whole.
struct Notice
{
    UINT nMessage;
    WPARAM nID;
    LPARAM nPos;
    bool operator==(const Notice& other) const
    {
        return nMessage == other.nMessage && nID == other.nID && nPos == other.nPos;
    }
};

// The printer gives gtest a readable line on a failed comparison; any message other than the two
// slider ones prints as "other".
std::ostream& operator<<(std::ostream& os, const Notice& n)
{
    return os << (n.nMessage == WM_SLIDER_MOVING  ? "moving "
                  : n.nMessage == WM_SLIDER_MOVED ? "moved "
                                                  : "other ")
              << n.nID << " " << n.nPos;
}

// The dialog from IDD_CONTROLS_TEST whose controls the tests drive; its message map only records
// slider notifications in m_notices, in the order they arrive.
class CControlsDialog : public CDialog
{
public:
    CImageButton m_push;
    CImageButton m_check;
    CImageButton m_radio[3];
    CImageButton m_channel[2];
    CImageButton m_bare;
    CBitmapSlider m_slider;
    std::vector<Notice> m_notices;

protected:
    // Each member is bound to the template control with the same id, so the button kinds the tests
    // expect come from the template's styles.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_PUSH_IMAGE, m_push);
        DDX_Control(pDX, IDC_CHECK_IMAGE, m_check);
        DDX_Control(pDX, IDC_RADIO_FIRST, m_radio[0]);
        DDX_Control(pDX, IDC_RADIO_SECOND, m_radio[1]);
        DDX_Control(pDX, IDC_RADIO_THIRD, m_radio[2]);
        DDX_Control(pDX, IDC_CHANNEL_FIRST, m_channel[0]);
        DDX_Control(pDX, IDC_CHANNEL_SECOND, m_channel[1]);
        DDX_Control(pDX, IDC_BARE_PUSH, m_bare);
        DDX_Control(pDX, IDC_POSITION_SLIDER, m_slider);
    }

    // Both handlers just append and return 0; NoticesAre compares the list and clears it.
    afx_msg LRESULT OnSliderMoving(WPARAM wParam, LPARAM lParam)
    {
        m_notices.push_back({WM_SLIDER_MOVING, wParam, lParam});
        return 0;
    }
    afx_msg LRESULT OnSliderMoved(WPARAM wParam, LPARAM lParam)
    {
        m_notices.push_back({WM_SLIDER_MOVED, wParam, lParam});
        return 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CControlsDialog, CDialog)
ON_MESSAGE(WM_SLIDER_MOVING, &CControlsDialog::OnSliderMoving)
ON_MESSAGE(WM_SLIDER_MOVED, &CControlsDialog::OnSliderMoved)
END_MESSAGE_MAP()

class ControlsTest : public ::testing::Test
{
protected:
    // The cursor is parked before the dialog appears, so a pointer left over a button cannot start
    // a hover frame that pixel checks would read.
    void SetUp() override
    {
        ParkCursor();
        ASSERT_TRUE(m_dlg.Create(IDD_CONTROLS_TEST, nullptr));
        ShowOnTop(m_dlg.m_hWnd);
        // Full buttons get 20-pixel frames and the two channel indicators 10-pixel ones; each
        // SetStrip must succeed or the rest of the test has nothing to check.
        ASSERT_TRUE(m_dlg.m_push.SetStrip(MakeStrip(20, 20)));
        ASSERT_TRUE(m_dlg.m_check.SetStrip(MakeStrip(20, 20)));
        for (CImageButton& radio : m_dlg.m_radio)
            ASSERT_TRUE(radio.SetStrip(MakeStrip(20, 20)));
        for (CImageButton& channel : m_dlg.m_channel)
            ASSERT_TRUE(channel.SetStrip(MakeStrip(10, 10)));
        // Pending paints and posted messages run here, so every test starts from drawn, settled
        // controls.
        PumpMessages();
    }

    void TearDown() override
    {
        // m_hWnd is only set if Create succeeded; a failed SetUp still reaches TearDown.
        if (m_dlg.m_hWnd)
            m_dlg.DestroyWindow();
        ParkCursor();
    }

    // Press and release at a client point of the control.
    static void Click(CWnd& wnd, int x, int y)
    {
        // SendMessage runs the window procedure at once, so the press and release are fully
        // handled before Click returns; At builds the lParam from client coordinates.
        wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
        wnd.SendMessage(WM_LBUTTONUP, 0, At(x, y));
    }

    bool NoticesAre(const std::vector<Notice>& expected)
    {
        // Slider notifications are posted, so this waits until at least as many have arrived, then
        // pumps once more so any surplus ones arrive too and show up as a mismatch instead of
        // leaking into the next check.
        WaitFor([&] { return m_dlg.m_notices.size() >= expected.size(); });
        PumpMessages();
        EXPECT_EQ(expected, m_dlg.m_notices);
        const bool bSame = expected == m_dlg.m_notices;
        m_dlg.m_notices.clear();
        return bSame;
    }

    CControlsDialog m_dlg;
};

// ---------------------------------------------------------------------------
// Image button

TEST_F(ControlsTest, ButtonKindComesFromTheTemplateAndTheButtonFitsOneFrame)
{
    // The push, auto-check and auto-radio template styles decide the kinds, and the type bits are
    // then replaced by BS_OWNERDRAW so the button draws its own frames.
    EXPECT_EQ(IMAGEBUTTON_PUSH, m_dlg.m_push.GetKind());
    EXPECT_EQ(IMAGEBUTTON_CHECK, m_dlg.m_check.GetKind());
    EXPECT_EQ(IMAGEBUTTON_RADIO, m_dlg.m_radio[0].GetKind());
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), m_dlg.m_check.GetStyle() & BS_TYPEMASK);

    // The 80-wide strip gives 20-pixel frames, and the button takes the size of one frame.
    const SIZE size = WindowSize(m_dlg.m_push);
    EXPECT_EQ(20, size.cx);
    EXPECT_EQ(20, size.cy);
    // A width that is not a multiple of four drops the remainder.
    ASSERT_TRUE(m_dlg.m_push.SetStrip(MakeStrip(20, 20, 2)));
    EXPECT_EQ(20, WindowSize(m_dlg.m_push).cx);

    // Frame 0, and nowhere the unused fourth frame.
    EXPECT_TRUE(ShowsColour(m_dlg.m_push, 10, 10, kNormal));
    // (19,19) is the button's bottom-right pixel: it must still come from frame 0, not from the
    // next frame's first column.
    EXPECT_TRUE(ShowsColour(m_dlg.m_push, 19, 19, kNormal));
}

TEST_F(ControlsTest, PushButtonShowsPressedFrameAndNeverReportsACheck)
{
    CImageButton& push = m_dlg.m_push;
    // Holding the button down shows frame 1; after release, with the cursor parked elsewhere, it
    // returns to frame 0, not the hover frame.
    push.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    EXPECT_TRUE(ShowsColour(push, 10, 10, kPressed));
    push.SendMessage(WM_LBUTTONUP, 0, At(5, 5));
    EXPECT_TRUE(ShowsColour(push, 10, 10, kNormal));

    // A push button ignores BM_SETCHECK, so BM_GETCHECK stays 0 even after being told to check.
    push.SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(0, push.SendMessage(BM_GETCHECK));
}

TEST_F(ControlsTest, CheckButtonTogglesOnAReleaseOverItOnly)
{
    CImageButton& check = m_dlg.m_check;
    // A release over the control toggles the check, and a checked button draws the pressed frame
    // as its overlay, hence kPressed at (10,10).
    Click(check, 5, 5);
    EXPECT_EQ(BST_CHECKED, check.SendMessage(BM_GETCHECK));
    // Checked: the pressed frame is drawn over the normal one.
    EXPECT_TRUE(ShowsColour(check, 10, 10, kPressed));

    // Pressed, then released outside: nothing changes.
    check.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    // (-200,-200) lies outside the client area, so this release cancels instead of toggling.
    check.SendMessage(WM_LBUTTONUP, 0, At(-200, -200));
    EXPECT_EQ(BST_CHECKED, check.SendMessage(BM_GETCHECK));

    Click(check, 5, 5);
    EXPECT_EQ(BST_UNCHECKED, check.SendMessage(BM_GETCHECK));
    EXPECT_TRUE(ShowsColour(check, 10, 10, kNormal));
}

TEST_F(ControlsTest, RadioClickUnchecksTheRestOfItsGroup)
{
    // m_check is checked too, to show that a radio click leaves other groups alone.
    CImageButton* radio = m_dlg.m_radio;
    radio[0].SetCheck(BST_CHECKED);
    m_dlg.m_check.SetCheck(BST_CHECKED); // another group
    PumpMessages();

    Click(radio[1], 5, 5);
    EXPECT_EQ(BST_CHECKED, radio[1].GetCheck());
    // The other members are unchecked through posted messages, so radio[0]'s change is waited for
    // rather than read at once.
    EXPECT_TRUE(WaitFor([&] { return radio[0].GetCheck() == BST_UNCHECKED; }));
    EXPECT_EQ(BST_UNCHECKED, radio[2].GetCheck());
    EXPECT_EQ(BST_CHECKED, m_dlg.m_check.GetCheck());
    // After the uncheck arrives, radio[0] is repainted in frame 0, while radio[1] shows the
    // pressed overlay of a checked button.
    EXPECT_TRUE(ShowsColour(radio[0], 10, 10, kNormal));
    EXPECT_TRUE(ShowsColour(radio[1], 10, 10, kPressed));

    // A radio button released outside stays as it was.
    radio[2].SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    radio[2].SendMessage(WM_LBUTTONUP, 0, At(-200, -200));
    PumpMessages();
    EXPECT_EQ(BST_UNCHECKED, radio[2].GetCheck());
    EXPECT_EQ(BST_CHECKED, radio[1].GetCheck());
}

// Removes and dispatches only WM_IMAGEBUTTON_UNCHECK messages of this thread, for any window, and
// counts them, so a test can see how many one SetCheck queued; the loop ends when none is left.
int DispatchPendingUnchecks()
{
    int nCount = 0;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_IMAGEBUTTON_UNCHECK, WM_IMAGEBUTTON_UNCHECK, PM_REMOVE))
    {
        ++nCount;
        ::DispatchMessageW(&msg);
    }
    return nCount;
}

// The dialog manager's group walk skips hidden and disabled controls, so from
// such a start it never comes back: the walk must end anyway.
TEST_F(ControlsTest, GroupWalkEndsFromAHiddenOrDisabledButton)
{
    CImageButton* radio = m_dlg.m_radio;
    radio[0].SetCheck(BST_CHECKED);
    radio[1].SetCheck(BST_CHECKED);
    PumpMessages();
    // radio[2] is hidden before it is checked, so the group walk starts from a member it skips and
    // never comes back to; the walk's bound still ends it after the two other members.
    radio[2].ShowWindow(SW_HIDE);
    radio[2].SetCheck(BST_CHECKED);
    EXPECT_EQ(BST_CHECKED, radio[2].GetCheck());
    // One notice for each other member, not a queue full of repeats.
    EXPECT_EQ(2, DispatchPendingUnchecks());
    EXPECT_EQ(BST_UNCHECKED, radio[0].GetCheck());
    EXPECT_EQ(BST_UNCHECKED, radio[1].GetCheck());

    // Every member disabled, as the viewer's channel indicators start.
    m_dlg.m_channel[0].SetCheck(BST_CHECKED);
    PumpMessages();
    m_dlg.m_channel[1].SetCheck(BST_CHECKED);
    EXPECT_LE(DispatchPendingUnchecks(), 1);
    EXPECT_EQ(BST_CHECKED, m_dlg.m_channel[1].GetCheck());
}

TEST_F(ControlsTest, HoverShowsTheHoverFrameUntilTheMouseLeaves)
{
    CImageButton& push = m_dlg.m_push;
    POINT pt {10, 10};
    // SetCursorPos takes screen coordinates, so the client point is converted first; the real
    // cursor has to be over the button for the later move away to end the hover.
    push.ClientToScreen(&pt);
    ::SetCursorPos(pt.x, pt.y);
    // The sent move starts hover tracking; the state may change through queued messages, hence
    // WaitFor before reading the pixels.
    push.SendMessage(WM_MOUSEMOVE, 0, At(10, 10));
    EXPECT_TRUE(WaitFor([&] { return push.IsHovering() != FALSE; }));
    EXPECT_TRUE(ShowsColour(push, 10, 10, kHover));

    ParkCursor();
    EXPECT_TRUE(WaitFor([&] { return push.IsHovering() == FALSE; }));
    EXPECT_TRUE(ShowsColour(push, 10, 10, kNormal));
}

TEST_F(ControlsTest, MissingBitmapLeavesTheButtonAsItWas)
{
    // With a strip: kept, still drawn, same size.
    EXPECT_FALSE(m_dlg.m_push.SetBitmap(IDB_MISSING_STRIP));
    // A missing resource makes SetBitmap return FALSE and keeps the previous strip and size.
    EXPECT_EQ(20, WindowSize(m_dlg.m_push).cx);
    m_dlg.m_push.Invalidate();
    EXPECT_TRUE(ShowsColour(m_dlg.m_push, 10, 10, kNormal));

    // Without one: nothing drawn from a null bitmap, the template's size kept.
    const SIZE before = WindowSize(m_dlg.m_bare);
    EXPECT_FALSE(m_dlg.m_bare.SetBitmap(IDB_MISSING_STRIP));
    EXPECT_EQ(before.cx, WindowSize(m_dlg.m_bare).cx);
    EXPECT_EQ(before.cy, WindowSize(m_dlg.m_bare).cy);
    m_dlg.m_bare.Invalidate();
    m_dlg.m_bare.UpdateWindow();
    Click(m_dlg.m_bare, 3, 3);
    PumpMessages();
    EXPECT_EQ(0, m_dlg.m_bare.GetCheck());
}

// ---------------------------------------------------------------------------
// Bitmap slider

class SliderTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        // The channel bitmaps are 100 x 20 and the thumb 20 x 20, set after the base dialog is
        // ready; their sizes fix the track used by every slider test below.
        ControlsTest::SetUp();
        CBitmapSlider& slider = m_dlg.m_slider;
        // A 100-pixel channel and a 20-pixel thumb: the thumb's centre runs
        // from 10 to 90.
        ASSERT_TRUE(slider.SetChannelBitmaps(MakeBands(20, {{100, kChannel}}), MakeBands(20, {{100, kActiveChannel}}),
                                             FALSE, 0, 0, 0));
        ASSERT_TRUE(slider.SetThumbBitmaps(MakeBands(20, {{20, kThumb}}), nullptr, FALSE, 0, 0, 0));
        PumpMessages();
    }
};

TEST_F(SliderTest, TakesTheChannelsSizeAndPaintsBothChannelsAndTheThumb)
{
    CBitmapSlider& slider = m_dlg.m_slider;
    // The slider takes the channel bitmap's size. With the default range 0 to 100, a position maps
    // to 10 + pos x 80 / 100: 50 to 50, 0 to 10 and 100 to 90, and back.
    EXPECT_EQ(100, WindowSize(slider).cx);
    EXPECT_EQ(20, WindowSize(slider).cy);
    EXPECT_EQ(50, slider.PosToPixel(50));
    EXPECT_EQ(10, slider.PosToPixel(0));
    EXPECT_EQ(90, slider.PosToPixel(100));
    EXPECT_EQ(0u, slider.PixelToPos(10));
    EXPECT_EQ(100u, slider.PixelToPos(90));

    // At position 50 the active channel fills the track left of the thumb (25) and the normal
    // channel the right (80); 41 lies inside the 20-pixel thumb centred on 50.
    slider.SetPos(50);
    EXPECT_TRUE(ShowsColour(slider, 25, 10, kActiveChannel));
    EXPECT_TRUE(ShowsColour(slider, 80, 10, kChannel));
    EXPECT_TRUE(ShowsColour(slider, 50, 10, kThumb));
    EXPECT_TRUE(ShowsColour(slider, 41, 10, kThumb));
}

TEST_F(SliderTest, AKeyedThumbShowsTheChannelThroughItsKeyColour)
{
    CBitmapSlider& slider = m_dlg.m_slider;
    // The key taken from the thumb's own top-left pixel.
    ASSERT_TRUE(slider.SetThumbBitmaps(MakeKeyedThumb(20, 4), nullptr, TRUE, kSliderKeyFromPixel, 0, 0));
    slider.SetPos(50);
    EXPECT_TRUE(ShowsColour(slider, 50, 10, kThumb));
    EXPECT_TRUE(ShowsColour(slider, 41, 2, kActiveChannel));
    EXPECT_TRUE(ShowsColour(slider, 57, 2, kChannel));
}

TEST_F(SliderTest, APressBesideTheThumbJumpsAndTheDragFollowsWithinTheTrack)
{
    CBitmapSlider& slider = m_dlg.m_slider;
    // The thumb starts at position 0, centre 10, so a press at 70 jumps: (70 - 10) / 80 x 100 =
    // 75. A move to the same pixel posts nothing; 300 clamps to pixel 90 (100) and -30 to pixel 10
    // (0), and the release posts the final 0 as moved.
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(70, 10));
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(70, 10)); // same pixel: nothing
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(300, 10));
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(-30, 10));
    slider.SendMessage(WM_LBUTTONUP, 0, At(-30, 10));
    EXPECT_TRUE(NoticesAre({{WM_SLIDER_MOVING, IDC_POSITION_SLIDER, 75},
                            {WM_SLIDER_MOVING, IDC_POSITION_SLIDER, 100},
                            {WM_SLIDER_MOVING, IDC_POSITION_SLIDER, 0},
                            {WM_SLIDER_MOVED, IDC_POSITION_SLIDER, 0}}));
    EXPECT_EQ(0u, slider.GetPos());
    // The release ends the drag's mouse capture.
    EXPECT_EQ(nullptr, ::GetCapture());

    // Without a press, moves do nothing.
    slider.SendMessage(WM_MOUSEMOVE, 0, At(60, 10));
    PumpMessages();
    EXPECT_TRUE(m_dlg.m_notices.empty());
}

TEST_F(SliderTest, APressOnTheThumbKeepsItsGrabAndEveryReleasePostsMoved)
{
    CBitmapSlider& slider = m_dlg.m_slider;
    slider.SetPos(50);
    // 5 right of the thumb's centre: the centre stays at 50 until the mouse
    // moves.
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(55, 10));
    slider.SendMessage(WM_LBUTTONUP, 0, At(55, 10));
    EXPECT_TRUE(NoticesAre({{WM_SLIDER_MOVED, IDC_POSITION_SLIDER, 50}}));

    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(55, 10));
    // Moving to 65 keeps the 5-pixel grab, so the centre goes to 60, giving 62.5, which becomes
    // 62.
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(65, 10));
    slider.SendMessage(WM_LBUTTONUP, 0, At(65, 10));
    // Centre at 60: (60 - 10) / 80 * 100 = 62.5.
    EXPECT_TRUE(NoticesAre({{WM_SLIDER_MOVING, IDC_POSITION_SLIDER, 62}, {WM_SLIDER_MOVED, IDC_POSITION_SLIDER, 62}}));
}

TEST_F(SliderTest, KeysMoveWithinTheRangeAndPostMoved)
{
    CBitmapSlider& slider = m_dlg.m_slider;
    // DLGC_WANTARROWS makes the dialog pass arrow keys to the slider instead of moving focus with
    // them.
    EXPECT_EQ(static_cast<LRESULT>(DLGC_WANTARROWS), slider.SendMessage(WM_GETDLGCODE));
    slider.SetRange(10, 100);
    slider.SetPos(15);
    // From 15 in 10..100: Page Up clamps to 10, Left stays at 10, End goes to 100, Right stays at
    // 100, Home goes to 10, Page Down adds 20 to give 30, Down adds 1 and Up takes it back; 'A'
    // posts nothing, so nine keys give eight notices.
    const UINT keys[] = {VK_PRIOR, VK_LEFT, VK_END, VK_RIGHT, VK_HOME, VK_NEXT, VK_DOWN, VK_UP, 'A'};
    for (UINT nKey : keys)
        slider.SendMessage(WM_KEYDOWN, nKey, 1);
    const WPARAM id = IDC_POSITION_SLIDER;
    EXPECT_TRUE(NoticesAre({{WM_SLIDER_MOVED, id, 10},
                            {WM_SLIDER_MOVED, id, 10},
                            {WM_SLIDER_MOVED, id, 100},
                            {WM_SLIDER_MOVED, id, 100},
                            {WM_SLIDER_MOVED, id, 10},
                            {WM_SLIDER_MOVED, id, 30},
                            {WM_SLIDER_MOVED, id, 31},
                            {WM_SLIDER_MOVED, id, 30}}));
}

TEST_F(SliderTest, PositionsBeyond4GiBAreNotifiedByTheirLow32Bits)
{
    CBitmapSlider& slider = m_dlg.m_slider;
    // Range bounds above 32 bits: SetPos(0) clamps up to the low bound, End reaches 0x100000005
    // and its notice carries 5, and UINT64_MAX clamps down to the top.
    slider.SetRange(UINT64_C(0x100000000), UINT64_C(0x100000005));
    slider.SetPos(0);
    EXPECT_EQ(UINT64_C(0x100000000), slider.GetPos());
    slider.SendMessage(WM_KEYDOWN, VK_END, 1);
    EXPECT_TRUE(NoticesAre({{WM_SLIDER_MOVED, IDC_POSITION_SLIDER, 5}}));
    EXPECT_EQ(UINT64_C(0x100000005), slider.GetPos());
    slider.SetPos(UINT64_MAX);
    EXPECT_EQ(UINT64_C(0x100000005), slider.GetPos());
}

TEST_F(SliderTest, AnEmptyOrInvertedRangePaintsAndDragsAtTheTracksStart)
{
    CBitmapSlider& slider = m_dlg.m_slider;
    // With an empty range every position paints at the track start, pixel 10, and a press at 70
    // leaves the position at 40.
    slider.SetRange(40, 40, TRUE);
    slider.SetPos(40);
    EXPECT_EQ(10, slider.PosToPixel(40));
    EXPECT_TRUE(ShowsColour(slider, 10, 10, kThumb));
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(70, 10));
    slider.SendMessage(WM_LBUTTONUP, 0, At(70, 10));
    PumpMessages();
    EXPECT_EQ(40u, slider.GetPos());

    // With the bounds inverted, SetPos(50) leaves the position at the first bound, 60, and Page Up
    // does not move it.
    slider.SetRange(60, 40, TRUE);
    slider.SetPos(50);
    EXPECT_EQ(60u, slider.GetPos());
    slider.SendMessage(WM_KEYDOWN, VK_PRIOR, 1);
    PumpMessages();
    EXPECT_EQ(60u, slider.GetPos());
}

TEST_F(SliderTest, AMissingBitmapLeavesTheSliderAsItWas)
{
    CBitmapSlider& slider = m_dlg.m_slider;
    // Both setters fail on the missing resource and keep the bitmaps set in SetUp, as the two
    // pixel checks show.
    EXPECT_FALSE(slider.SetChannelBitmap(IDB_MISSING_STRIP, 0, FALSE, 0, 0, 0));
    EXPECT_FALSE(slider.SetThumbBitmap(IDB_MISSING_STRIP, 0, FALSE, 0, 0, 0));
    slider.SetPos(50);
    EXPECT_TRUE(ShowsColour(slider, 80, 10, kChannel));
    EXPECT_TRUE(ShowsColour(slider, 50, 10, kThumb));

    // Removed bitmaps: the control paints nothing from them and still works.
    EXPECT_TRUE(slider.SetThumbBitmap(0, 0, FALSE, 0, 0, 0));
    EXPECT_TRUE(slider.SetChannelBitmap(0, 0, FALSE, 0, 0, 0));
    slider.Invalidate();
    slider.UpdateWindow();
    slider.SendMessage(WM_KEYDOWN, VK_HOME, 1);
    EXPECT_TRUE(NoticesAre({{WM_SLIDER_MOVED, IDC_POSITION_SLIDER, 0}}));
}

// ---------------------------------------------------------------------------
// Memory DC

// A 60x40 target filled with black; the memory DC covers (10,10)-(50,30).
class MemDCTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The target is a memory DC holding a 60 x 40 screen-compatible bitmap, filled black so
        // anything the memory DC writes stands out.
        m_target.CreateCompatibleDC(nullptr);
        HDC hScreen = ::GetDC(nullptr);
        m_bitmap.Attach(::CreateCompatibleBitmap(hScreen, 60, 40));
        ::ReleaseDC(nullptr, hScreen);
        // The old bitmap is kept so TearDown can select it back before m_bitmap is destroyed.
        m_pOld = m_target.SelectObject(&m_bitmap);
        m_target.FillSolidRect(0, 0, 60, 40, RGB(0, 0, 0));
    }
    void TearDown() override { m_target.SelectObject(m_pOld); }

    CDC m_target;
    CBitmap m_bitmap;
    CBitmap* m_pOld = nullptr;
    // As a RECT, right and bottom are exclusive: (50,30) lies just outside the area.
    const RECT m_rcArea {10, 10, 50, 30};
};

TEST_F(MemDCTest, DrawsAtTheTargetsCoordinatesAndFillsWithItsBackground)
{
    // Without copying, the memory DC fills its area with the target's background colour, blue
    // here.
    m_target.SetBkColor(RGB(0, 0, 255));
    {
        // The drawing reaches the target only when memDC is destroyed at the end of this block, so
        // the check inside still reads black.
        cutommem::CMemDC memDC(&m_target, &m_rcArea, FALSE);
        memDC.FillSolidRect(12, 12, 4, 4, RGB(255, 0, 0));
        // Nothing reaches the target before the memory DC goes.
        EXPECT_EQ(RGB(0, 0, 0), m_target.GetPixel(13, 13));
    }
    // The memory DC uses the target's coordinates: the square drawn at (12,12) lands at (13,13),
    // (40,20) and the corner (10,10) show the blue fill, and (9,9) and (50,30) outside the area
    // stay black.
    EXPECT_EQ(RGB(255, 0, 0), m_target.GetPixel(13, 13));
    EXPECT_EQ(RGB(0, 0, 255), m_target.GetPixel(40, 20));
    EXPECT_EQ(RGB(0, 0, 255), m_target.GetPixel(10, 10));
    EXPECT_EQ(RGB(0, 0, 0), m_target.GetPixel(9, 9));
    EXPECT_EQ(RGB(0, 0, 0), m_target.GetPixel(50, 30));
}

TEST_F(MemDCTest, CopiesTheBackgroundWhenAsked)
{
    // The green square is drawn before the memory DC exists; with TRUE the area is first copied
    // from the target, so the green survives and the rest of the area stays black instead of being
    // filled.
    m_target.FillSolidRect(30, 15, 5, 5, RGB(0, 200, 0));
    {
        cutommem::CMemDC memDC(&m_target, &m_rcArea, TRUE);
        memDC.FillSolidRect(12, 12, 4, 4, RGB(255, 0, 0));
    }
    EXPECT_EQ(RGB(255, 0, 0), m_target.GetPixel(13, 13));
    EXPECT_EQ(RGB(0, 200, 0), m_target.GetPixel(32, 17));
    EXPECT_EQ(RGB(0, 0, 0), m_target.GetPixel(40, 25));
}

} // namespace
