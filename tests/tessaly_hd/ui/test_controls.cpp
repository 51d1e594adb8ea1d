// The high-definition viewer's owner-drawn controls and its slider in a real
// dialog under Wine: clicks, drags and mouse moves sent as messages, hover,
// the tool tip fed through the message loop's pre-translation, images read
// back from the windows, and the slider's position shared with a thread that
// reports positions as the engine's reading thread does.
#include "afx/afx_message_loop.h"
#include "afx/cdialog.h"
#include "shared/window/bitmap_slider.h"
#include "tessaly_hd/ui/adv_check_box.h"
#include "tessaly_hd/ui/img_button.h"
#include "tessaly_hd/ui/speed_status.h"
#include "tests/support/window_pixels.h"
#include "tests/support/window_wait.h"
#include "tests/tessaly_hd/ui/test_controls_res.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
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

// The colours make_control_bitmaps.py draws.
constexpr COLORREF kStateColours[4] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 220), RGB(230, 230, 0)};
constexpr COLORREF kChannel = RGB(128, 128, 128);
constexpr COLORREF kActive = RGB(0, 100, 200);
constexpr COLORREF kWrongPart = RGB(255, 0, 0);
constexpr COLORREF kThumb = RGB(255, 255, 255);

COLORREF CheckColour(int nImage)
{
    return RGB(10 + 24 * nImage, 90, 180);
}

// Runs the queued messages as the program's loop does: each is offered to
// the windows' PreTranslateMessage chain before it is dispatched.
void PumpThroughPreTranslate()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (!AfxPreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

class CHdControlsDialog : public CDialog
{
public:
    CImgButton m_push;
    CImgButton m_toggle;
    CImgButton m_active;
    CAdvCheckBox m_check;
    CAdvCheckBox m_three;
    CAdvCheckBox m_radio[2];
    CAdvCheckBox m_disabled;
    CAdvCheckBox m_box;
    CButton m_plainRadio;
    CBitmapSlider m_slider;
    // The check state each click notification saw.
    std::vector<int> m_clickStates;
    std::vector<std::pair<UINT, LPARAM>> m_notices;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_HD_PUSH, m_push);
        DDX_Control(pDX, IDC_HD_TOGGLE, m_toggle);
        DDX_Control(pDX, IDC_HD_ACTIVE, m_active);
        DDX_Control(pDX, IDC_HD_CHECK, m_check);
        DDX_Control(pDX, IDC_HD_THREE, m_three);
        DDX_Control(pDX, IDC_HD_RADIO_FIRST, m_radio[0]);
        DDX_Control(pDX, IDC_HD_RADIO_SECOND, m_radio[1]);
        DDX_Control(pDX, IDC_HD_PLAIN_RADIO, m_plainRadio);
        DDX_Control(pDX, IDC_HD_DISABLED, m_disabled);
        DDX_Control(pDX, IDC_HD_BOX, m_box);
        DDX_Control(pDX, IDC_HD_SLIDER, m_slider);
    }

    afx_msg void OnThreeClicked() { m_clickStates.push_back(m_three.GetCheck()); }
    afx_msg LRESULT OnSliderMoving(WPARAM, LPARAM lParam)
    {
        m_notices.emplace_back(WM_SLIDER_MOVING, lParam);
        return 0;
    }
    afx_msg LRESULT OnSliderMoved(WPARAM, LPARAM lParam)
    {
        m_notices.emplace_back(WM_SLIDER_MOVED, lParam);
        return 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHdControlsDialog, CDialog)
ON_BN_CLICKED(IDC_HD_THREE, &CHdControlsDialog::OnThreeClicked)
ON_MESSAGE(WM_SLIDER_MOVING, &CHdControlsDialog::OnSliderMoving)
ON_MESSAGE(WM_SLIDER_MOVED, &CHdControlsDialog::OnSliderMoved)
END_MESSAGE_MAP()

class HdControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParkCursor();
        ASSERT_TRUE(m_dlg.Create(IDD_HD_CONTROLS_TEST, nullptr));
        ShowOnTop(m_dlg.m_hWnd);
        PumpMessages();
    }

    void TearDown() override
    {
        if (m_dlg.m_hWnd)
            m_dlg.DestroyWindow();
        ParkCursor();
    }

    static void Press(CWnd& wnd, int x, int y) { wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(x, y)); }
    static void Release(CWnd& wnd, int x, int y) { wnd.SendMessage(WM_LBUTTONUP, 0, At(x, y)); }
    static void Click(CWnd& wnd, int x, int y)
    {
        Press(wnd, x, y);
        Release(wnd, x, y);
    }

    // Redraws the button and waits for the given state image at its centre.
    static bool ShowsImage(CImgButton& button, int nImage)
    {
        button.Invalidate();
        return ShowsColour(button, 10, 10, kStateColours[nImage]);
    }

    CHdControlsDialog m_dlg;
};

// ---------------------------------------------------------------------------
// Image button

TEST_F(HdControlsTest, ImageButtonFitsOneStateAndShowsItsImagePerState)
{
    CImgButton& push = m_dlg.m_push;
    ASSERT_TRUE(push.SetImage(IDB_TEST_STRIP4, L"Play", 4, 0));
    EXPECT_EQ(20, WindowSize(push).cx);
    EXPECT_EQ(20, WindowSize(push).cy);
    EXPECT_TRUE(ShowsImage(push, kImgNormal));

    Press(push, 5, 5);
    EXPECT_TRUE(ShowsImage(push, kImgPressed));
    Release(push, 5, 5);
    EXPECT_TRUE(ShowsImage(push, kImgNormal));

    // Style 0: no state shows, and a disabled button shows image 3.
    push.SetState(1);
    EXPECT_TRUE(ShowsImage(push, kImgNormal));
    push.Enable(FALSE);
    EXPECT_TRUE(ShowsImage(push, kImgDisabled));
    // Enabling clears the state.
    push.Enable(TRUE);
    EXPECT_EQ(0, push.GetImgState());

    // Three images: a disabled plain button falls back to image 0.
    ASSERT_TRUE(push.SetImage(IDB_TEST_STRIP3, L"Play", 3, 0));
    push.Enable(FALSE);
    EXPECT_TRUE(ShowsImage(push, kImgNormal));
    // Any style bit draws a disabled button with image 2.
    ASSERT_TRUE(push.SetImage(IDB_TEST_STRIP4, L"Play", 4, 0x10));
    EXPECT_TRUE(ShowsImage(push, kImgActive));
}

TEST_F(HdControlsTest, ActiveAndHighlightedStatesShowWithTheirStyleBits)
{
    CImgButton& active = m_dlg.m_active;
    ASSERT_TRUE(active.SetImage(IDB_TEST_STRIP4, L"Fast", 4, IMGBTN_SHOW_STATE | IMGBTN_HIGHLIGHT));
    active.SetState(1);
    EXPECT_TRUE(ShowsImage(active, kImgActive));
    active.SetState(0);
    active.SetHighlight(1);
    EXPECT_TRUE(ShowsImage(active, kImgPressed));
    active.SetHighlight(0);
    EXPECT_TRUE(ShowsImage(active, kImgNormal));
    // A plain (not toggling) button: the press clears the state, the
    // release inside sets it.
    active.SetState(1);
    Press(active, 5, 5);
    EXPECT_EQ(0, active.GetImgState());
    Release(active, 5, 5);
    EXPECT_EQ(1, active.GetImgState());
    EXPECT_TRUE(ShowsImage(active, kImgActive));

    // Without the highlight bit the highlight stays off.
    CImgButton& push = m_dlg.m_push;
    ASSERT_TRUE(push.SetImage(IDB_TEST_STRIP4, L"Step", 4, IMGBTN_SHOW_STATE));
    push.SetHighlight(1);
    EXPECT_EQ(0, push.GetHighlight());
    EXPECT_TRUE(ShowsImage(push, kImgNormal));
}

// A release counts only inside the button: a press dragged out and released
// elsewhere must not flip a toggle (nor set a plain button's state).
TEST_F(HdControlsTest, AToggleFlipsOnlyOnAReleaseInsideTheButton)
{
    CImgButton& toggle = m_dlg.m_toggle;
    ASSERT_TRUE(toggle.SetImage(IDB_TEST_STRIP4, L"Sound", 4, IMGBTN_SHOW_STATE | IMGBTN_TOGGLE));
    Click(toggle, 5, 5);
    EXPECT_EQ(1, toggle.GetImgState());
    EXPECT_TRUE(ShowsImage(toggle, kImgActive));
    Click(toggle, 5, 5);
    EXPECT_EQ(0, toggle.GetImgState());
    EXPECT_TRUE(ShowsImage(toggle, kImgNormal));

    // Press, drag out (the moves get no processing while pressed), release.
    Press(toggle, 5, 5);
    toggle.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(60, 5));
    Release(toggle, 60, 5);
    EXPECT_EQ(0, toggle.GetImgState());
    Press(toggle, 5, 5);
    Release(toggle, -3, -3);
    EXPECT_EQ(0, toggle.GetImgState());
    EXPECT_TRUE(ShowsImage(toggle, kImgNormal));

    CImgButton& active = m_dlg.m_active;
    ASSERT_TRUE(active.SetImage(IDB_TEST_STRIP4, L"Fast", 4, IMGBTN_SHOW_STATE));
    Press(active, 5, 5);
    Release(active, 100, 100);
    EXPECT_EQ(0, active.GetImgState());
}

// A count below one divides the strip by zero, one above four writes past the
// four images, and a missing bitmap or name has nothing to cut: each must fail
// cleanly and leave the button exactly as it was.
TEST_F(HdControlsTest, ABadStripFailsAndLeavesTheButtonAsItWas)
{
    CImgButton& push = m_dlg.m_push;
    ASSERT_TRUE(push.SetImage(IDB_TEST_STRIP4, L"Play", 4, IMGBTN_SHOW_STATE));
    push.SetState(1);

    struct Case
    {
        const char* pszName;
        LPCWSTR pszResource;
        int nCount;
    };
    const Case cases[] = {
        {"count 0", MAKEINTRESOURCEW(IDB_TEST_STRIP3), 0},         {"count -2", MAKEINTRESOURCEW(IDB_TEST_STRIP3), -2},
        {"count 5", MAKEINTRESOURCEW(IDB_TEST_STRIP3), 5},         {"no name", nullptr, 3},
        {"missing bitmap", MAKEINTRESOURCEW(IDB_TEST_MISSING), 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_FALSE(push.SetBitmap(c.pszResource, c.nCount, 0));
        EXPECT_EQ(20, push.GetStateWidth());
        EXPECT_EQ(20, WindowSize(push).cx);
        // The style bits were not replaced either: the state still shows.
        EXPECT_TRUE(ShowsImage(push, kImgActive));
    }
    EXPECT_FALSE(push.SetImage(0, L"Nothing", 4, 0));
    EXPECT_FALSE(push.SetImage(IDB_TEST_MISSING, L"Missing", 4, 0));
    EXPECT_TRUE(ShowsImage(push, kImgActive));

    // A button that never had a strip draws nothing and does not fail.
    CImgButton& bare = m_dlg.m_toggle;
    EXPECT_FALSE(bare.SetBitmap(MAKEINTRESOURCEW(IDB_TEST_MISSING), 4, 0));
    bare.Invalidate();
    bare.UpdateWindow();
    Click(bare, 3, 3);
    PumpMessages();
    EXPECT_TRUE(::IsWindow(bare));
}

TEST_F(HdControlsTest, HoverIsTrackedWithoutChangingTheImage)
{
    CImgButton& push = m_dlg.m_push;
    ASSERT_TRUE(push.SetImage(IDB_TEST_STRIP4, L"Play", 4, 0));
    POINT pt {10, 10};
    push.ClientToScreen(&pt);
    ::SetCursorPos(pt.x, pt.y);
    push.SendMessage(WM_MOUSEMOVE, 0, At(10, 10));
    EXPECT_TRUE(WaitFor([&] { return push.IsHovering() != FALSE; }));
    EXPECT_TRUE(ShowsImage(push, kImgNormal));
    ParkCursor();
    EXPECT_TRUE(WaitFor([&] { return push.IsHovering() == FALSE; }));
}

TEST_F(HdControlsTest, TheToolTipShowsFromMovesRelayedByThePreTranslateChain)
{
    CImgButton& push = m_dlg.m_push;
    ASSERT_TRUE(push.SetImage(IDB_TEST_STRIP4, L"Play forward", 4, 0));
    CToolTipCtrl* pTip = push.GetToolTip();
    ASSERT_NE(nullptr, pTip);
    EXPECT_EQ(1, pTip->GetToolCount());
    ::SendMessageW(pTip->m_hWnd, TTM_SETDELAYTIME, TTDT_INITIAL, 1);

    wchar_t szText[64] = {};
    TTTOOLINFOW info {};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = push.m_hWnd;
    info.uId = 1;
    info.lpszText = szText;
    ::SendMessageW(pTip->m_hWnd, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(L"Play forward", szText);

    // The tip appears only because the loop hands the button's mouse moves
    // to PreTranslateMessage, which relays them to the tool tip.
    POINT pt {10, 10};
    push.ClientToScreen(&pt);
    ::SetCursorPos(pt.x, pt.y);
    // One move, as a mouse that comes to rest: every further move would
    // start the tool tip's delay again.
    push.PostMessage(WM_MOUSEMOVE, 0, At(10, 10));
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(pTip->m_hWnd) != FALSE; }, PumpThroughPreTranslate));
    ParkCursor();

    // The text can be changed; an empty text changes nothing.
    CString strNew(L"Pause");
    push.SetToolTipText(&strNew, TRUE);
    CString strEmpty;
    push.SetToolTipText(&strEmpty, TRUE);
    push.SetToolTipText(nullptr, TRUE);
    ::SendMessageW(pTip->m_hWnd, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(L"Pause", szText);
    EXPECT_EQ(1, pTip->GetToolCount());

    // Destroying the button takes its tool tip along.
    const HWND hTip = pTip->m_hWnd;
    push.DestroyWindow();
    EXPECT_FALSE(::IsWindow(hTip));
}

// ---------------------------------------------------------------------------
// Check box

TEST_F(HdControlsTest, CheckBoxesCycleOnClicksInsideOnly)
{
    CAdvCheckBox& three = m_dlg.m_three;
    EXPECT_TRUE(three.IsThreeState());
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), three.GetStyle() & BS_TYPEMASK);
    const int cycle[] = {1, 2, 0};
    for (int nExpected : cycle)
    {
        Click(three, 3, 3);
        EXPECT_EQ(nExpected, three.GetCheck());
    }
    // The parent's click notification already saw each new state.
    EXPECT_TRUE(WaitFor([&] { return m_dlg.m_clickStates.size() >= 3; }));
    EXPECT_EQ((std::vector<int> {1, 2, 0}), m_dlg.m_clickStates);

    CAdvCheckBox& check = m_dlg.m_check;
    EXPECT_FALSE(check.IsThreeState());
    Click(check, 3, 3);
    EXPECT_EQ(1, check.GetCheck());
    Press(check, 3, 3);
    Release(check, -40, 3);
    EXPECT_EQ(1, check.GetCheck());
    Click(check, 3, 3);
    EXPECT_EQ(0, check.GetCheck());

    // A disabled window at subclassing stays a standard button.
    EXPECT_FALSE(m_dlg.m_disabled.IsRadio());
    EXPECT_EQ(static_cast<DWORD>(BS_AUTOCHECKBOX), m_dlg.m_disabled.GetStyle() & BS_TYPEMASK);
}

TEST_F(HdControlsTest, ARadioUnchecksOnlyTheRadioCheckBoxesOfItsGroup)
{
    CAdvCheckBox* radio = m_dlg.m_radio;
    EXPECT_TRUE(radio[0].IsRadio());
    Click(radio[0], 3, 3);
    EXPECT_EQ(1, radio[0].GetCheck());
    m_dlg.m_plainRadio.SetCheck(BST_CHECKED);
    m_dlg.m_check.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(3, 3));
    m_dlg.m_check.SendMessage(WM_LBUTTONUP, 0, At(3, 3));

    Click(radio[1], 3, 3);
    EXPECT_EQ(1, radio[1].GetCheck());
    EXPECT_EQ(0, radio[0].GetCheck());
    // A standard button of the same group and a check box of another keep
    // their state.
    EXPECT_EQ(BST_CHECKED, m_dlg.m_plainRadio.GetCheck());
    EXPECT_EQ(1, m_dlg.m_check.GetCheck());
    // Clicking the checked radio again keeps it checked.
    Click(radio[1], 3, 3);
    EXPECT_EQ(1, radio[1].GetCheck());
}

TEST_F(HdControlsTest, CheckBoxDrawsTheStripImageOfItsStateAndHover)
{
    CAdvCheckBox& check = m_dlg.m_check;
    check.SetBitmap(IDB_TEST_CHECKS);
    ASSERT_TRUE(check.HasImageList());
    RECT rc;
    check.GetClientRect(&rc);
    const int yBox = rc.bottom > 14 ? (rc.bottom - 14) / 2 : 0;
    const auto showsImage = [&](int nImage)
    {
        check.Invalidate(FALSE);
        return ShowsColour(check, 7, yBox + 7, CheckColour(nImage));
    };
    EXPECT_TRUE(showsImage(0));
    Click(check, 3, 3);
    EXPECT_TRUE(showsImage(2));

    POINT pt {3, 3};
    check.ClientToScreen(&pt);
    ::SetCursorPos(pt.x, pt.y);
    check.SendMessage(WM_MOUSEMOVE, 0, At(3, 3));
    EXPECT_TRUE(WaitFor([&] { return check.IsHovering(); }));
    EXPECT_EQ(3, check.CurrentImage());
    EXPECT_TRUE(showsImage(3));
    ParkCursor();
    EXPECT_TRUE(WaitFor([&] { return !check.IsHovering(); }));

    check.EnableWindow(FALSE);
    EXPECT_TRUE(showsImage(4));
    Click(check, 3, 3); // a disabled window gets no clicks from the user;
    check.EnableWindow(TRUE);

    // A missing strip leaves the control drawing its own box.
    check.SetBitmap(IDB_TEST_MISSING);
    EXPECT_FALSE(check.HasImageList());
}

TEST_F(HdControlsTest, WithoutAStripTheBoxIsDrawnWithItsTick)
{
    CAdvCheckBox& three = m_dlg.m_three;
    RECT rc;
    three.GetClientRect(&rc);
    const int yBox = rc.bottom > 14 ? (rc.bottom - 14) / 2 : 0;
    const COLORREF clrFace = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    // The box's border, then the inner square: blank unchecked, filled with
    // the tick colour when indeterminate.
    EXPECT_TRUE(ShowsColour(three, 0, yBox + 7, ::GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_TRUE(ShowsColour(three, 7, yBox + 7, clrFace));
    Click(three, 3, 3);
    Click(three, 3, 3);
    ASSERT_EQ(2, three.GetCheck());
    EXPECT_TRUE(ShowsColour(three, 7, yBox + 7, RGB(0x21, 0xA1, 0x21)));

    // A right-alignment bit still centres the text: the box stays at the
    // left and the caption's first pixels lie right of the box.
    CAdvCheckBox& box = m_dlg.m_box;
    box.SetCaption(L"Low Spec");
    box.Invalidate(FALSE);
    box.UpdateWindow();
    EXPECT_TRUE(ShowsColour(box, 7, yBox + 7, clrFace));
}

// ---------------------------------------------------------------------------
// Speed indicator

class SpeedStatusTest : public HdControlsTest
{
protected:
    void SetUp() override
    {
        HdControlsTest::SetUp();
        ASSERT_TRUE(m_speed.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, RECT {200, 100, 248, 130}, &m_dlg, 0));
        PumpMessages();
    }
    void TearDown() override
    {
        m_speed.DestroyWindow();
        HdControlsTest::TearDown();
    }

    // A point inside triangle n (1 to 6): the centre of its three corners.
    POINT Inside(int nTriangle)
    {
        const SpeedTriangle& t = SpeedTriangleShape(nTriangle);
        return POINT {(t.x[0] + t.x[1] + t.x[2]) / 3, (t.y[0] + t.y[1] + t.y[2]) / 3};
    }
    bool Shows(int nTriangle, COLORREF clr)
    {
        const POINT pt = Inside(nTriangle);
        return ShowsColour(m_speed, pt.x, pt.y, clr);
    }

    SpeedStatus m_speed;
};

TEST_F(SpeedStatusTest, TheLightRunsInThePlayDirection)
{
    constexpr COLORREF kBack = RGB(0x0D, 0x0D, 0x0D);
    constexpr COLORREF kGrey = RGB(0x6F, 0x6F, 0x6F);
    EXPECT_TRUE(Shows(1, kBack));
    EXPECT_TRUE(m_speed.IsStopped());

    m_speed.Step();
    EXPECT_EQ(1, m_speed.GetLit());
    EXPECT_TRUE(Shows(1, kThumb));
    EXPECT_TRUE(Shows(2, kGrey));
    EXPECT_TRUE(Shows(3, kGrey));
    m_speed.Step();
    m_speed.Step();
    EXPECT_TRUE(Shows(3, kThumb));
    m_speed.Step();
    EXPECT_EQ(1, m_speed.GetLit());

    m_speed.SetDirection(0);
    m_speed.Invalidate();
    EXPECT_TRUE(Shows(6, kThumb));
    EXPECT_TRUE(Shows(4, kGrey));

    // Running: the light moves by itself until it is stopped.
    ASSERT_TRUE(m_speed.StartBlink(8));
    EXPECT_FALSE(m_speed.IsStopped());
    std::set<int> seen;
    EXPECT_TRUE(WaitFor(
        [&]
        {
            seen.insert(m_speed.GetLit());
            return seen.size() == 3;
        }));
    m_speed.StopBlink();
    EXPECT_TRUE(m_speed.IsStopped());
    const int nLit = m_speed.GetLit();
    PumpMessages();
    EXPECT_EQ(nLit, m_speed.GetLit());

    EXPECT_FALSE(m_speed.StartBlink(0));
    EXPECT_TRUE(m_speed.IsStopped());

    m_speed.Reset();
    EXPECT_EQ(0, m_speed.GetLit());
    EXPECT_TRUE(Shows(6, kBack));
    EXPECT_TRUE(Shows(4, kBack));
}

// ---------------------------------------------------------------------------
// Slider with a channel stretched to the caller's size

class HdSliderTest : public HdControlsTest
{
protected:
    void SetUp() override
    {
        HdControlsTest::SetUp();
        CBitmapSlider& slider = m_dlg.m_slider;
        // A 40-pixel channel bitmap stretched over 400 pixels, a 9-pixel
        // thumb: the thumb's centre runs from 4 to 396.
        ASSERT_TRUE(slider.SetChannelBitmap(7, 90, 400, 13, IDB_TEST_CHANNEL, IDB_TEST_CHANNEL_ACTIVE, FALSE,
                                            kSliderKeyFromPixel, 0, 0));
        slider.SetRange(0, 0, FALSE);
        ASSERT_TRUE(slider.SetThumbBitmap(IDB_TEST_THUMB, 0, FALSE, kSliderKeyFromPixel, 0, 0));
        slider.EnableFocusRect(FALSE, FALSE);
        PumpMessages();
    }
};

// Without a thumb and with no margins, the middle of the range is the middle
// of both the control and the channel bitmap.
TEST_F(HdControlsTest, TheStretchedChannelSplitsAtTheMiddleOfBoth)
{
    CBitmapSlider& slider = m_dlg.m_slider;
    ASSERT_TRUE(slider.SetChannelBitmap(7, 90, 400, 13, IDB_TEST_CHANNEL, IDB_TEST_CHANNEL_ACTIVE, FALSE,
                                        kSliderKeyFromPixel, 0, 0));
    slider.EnableFocusRect(FALSE, FALSE);
    EXPECT_EQ(400, WindowSize(slider).cx);
    EXPECT_EQ(13, WindowSize(slider).cy);
    slider.SetPos(50);
    EXPECT_EQ(200, slider.PosToPixel(50));
    EXPECT_EQ(20, slider.PosToBitmapPixel(50));
    // The active part, from the active bitmap's first half, up to the
    // middle; the channel's second half after it; neither wrong half shows.
    EXPECT_TRUE(ShowsColour(slider, 0, 6, kActive));
    EXPECT_TRUE(ShowsColour(slider, 199, 6, kActive));
    EXPECT_TRUE(ShowsColour(slider, 200, 6, kChannel));
    EXPECT_TRUE(ShowsColour(slider, 399, 6, kChannel));
    for (int x = 0; x < 400; x += 3)
        EXPECT_NE(kWrongPart, PixelOf(slider, x, 6)) << x;
}

TEST_F(HdSliderTest, TakesTheCallersSizeAndDrawsTheThumbUnstretched)
{
    CBitmapSlider& slider = m_dlg.m_slider;
    EXPECT_EQ(400, WindowSize(slider).cx);
    // A maximum of 0 became 1.
    EXPECT_EQ(1u, slider.GetMax());

    // A 9-pixel thumb: its centre runs from 4 to 395 on the control and from
    // 4 to 35 on the 40-pixel bitmap. Position 16 of 31 is pixel 20 of the
    // bitmap, where its halves meet.
    slider.SetRange(0, 31, FALSE);
    slider.SetPos(16);
    EXPECT_EQ(4 + 16, slider.PosToBitmapPixel(16));
    const int nPixel = static_cast<int>(slider.PosToPixel(16));
    EXPECT_EQ(4 + 16 * 391 / 31, nPixel);
    EXPECT_TRUE(ShowsColour(slider, nPixel - 4, 6, kThumb));
    EXPECT_TRUE(ShowsColour(slider, nPixel + 4, 6, kThumb));
    EXPECT_TRUE(ShowsColour(slider, nPixel - 6, 6, kActive));
    EXPECT_TRUE(ShowsColour(slider, nPixel + 6, 6, kChannel));
    for (int x = 0; x < 400; x += 3)
        EXPECT_NE(kWrongPart, PixelOf(slider, x, 6)) << x;
    EXPECT_EQ(4, slider.PosToPixel(0));
    EXPECT_EQ(395, slider.PosToPixel(31));
}

TEST_F(HdSliderTest, RangesKeepTheirBoundsAndBoundsKeepThePosition)
{
    CBitmapSlider& slider = m_dlg.m_slider;
    slider.InitRange(100, 0, FALSE); // 0 stands for 1: 100..1 is refused
    EXPECT_EQ(0u, slider.GetMin());
    EXPECT_EQ(1u, slider.GetMax());

    slider.InitRange(1000, 5000, FALSE);
    EXPECT_EQ(1000u, slider.GetMin());
    EXPECT_EQ(5000u, slider.GetMax());
    EXPECT_EQ(1000u, slider.GetPos());
    slider.SetPos(3000);
    slider.InitRange(7000, 7000, TRUE);
    EXPECT_EQ(1000u, slider.GetMin());
    EXPECT_EQ(3000u, slider.GetPos());

    slider.EnableFocusRect(TRUE, FALSE);
    slider.SetBounds(20, 95, 200, 13);
    EXPECT_EQ(200, WindowSize(slider).cx);
    EXPECT_EQ(3000u, slider.GetPos());
    // The middle of 200 pixels less the 9-pixel thumb.
    EXPECT_EQ(4 + 191 / 2, slider.PosToPixel(3000));
    // The focus rectangle is off: with the focus no dotted line is drawn.
    slider.SetFocus();
    slider.Invalidate();
    EXPECT_TRUE(ShowsColour(slider, 150, 0, kChannel));
}

TEST_F(HdSliderTest, DraggingBeyondEitherEndStopsThereAndEngineReportsWaitForTheRelease)
{
    CBitmapSlider& slider = m_dlg.m_slider;
    const uint64_t kMax = UINT64_C(0x300000000);
    slider.InitRange(0, kMax, FALSE);
    slider.UpdatePos(UINT64_C(0x100000000));
    EXPECT_EQ(UINT64_C(0x100000000), slider.GetPos());

    Press(slider, 200, 6);
    ASSERT_TRUE(slider.IsDragging());
    // Left of the control: negative while the mouse is captured.
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(-150, 6));
    EXPECT_EQ(0u, slider.GetPos());
    // A report from the engine while the thumb is held is ignored.
    slider.UpdatePos(UINT64_C(0x200000000));
    EXPECT_EQ(0u, slider.GetPos());
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(5000, 6));
    EXPECT_EQ(kMax, slider.GetPos());
    Release(slider, 5000, 6);
    EXPECT_FALSE(slider.IsDragging());
    PumpMessages();
    ASSERT_FALSE(m_dlg.m_notices.empty());
    EXPECT_EQ(static_cast<UINT>(WM_SLIDER_MOVED), m_dlg.m_notices.back().first);
    // Only the low 32 bits travel with the notice.
    EXPECT_EQ(static_cast<LPARAM>(0), m_dlg.m_notices.back().second);

    // After the release the next report moves the thumb.
    slider.UpdatePos(UINT64_C(0x200000000));
    EXPECT_EQ(UINT64_C(0x200000000), slider.GetPos());
    EXPECT_TRUE(ShowsColour(slider, slider.PosToPixel(UINT64_C(0x200000000)), 6, kThumb));
}

// The engine's reading thread reports positions for every frame while the
// user drags. Positions above 4 GiB whose 32-bit halves differ show a torn
// read or write as a value nobody stored; a report that lands after the
// press must not move a held thumb.
TEST_F(HdSliderTest, EngineReportsFromAnotherThreadNeverTearAndTheDragWins)
{
    CBitmapSlider& slider = m_dlg.m_slider;
    const uint64_t kLow = UINT64_C(0x1FFFFFFFF);
    const uint64_t kHigh = UINT64_C(0x200000000);
    slider.InitRange(0, UINT64_C(0x400000000), FALSE);

    std::atomic<bool> bStop {false};
    std::atomic<long> nReports {0};
    std::thread reader(
        [&]
        {
            for (uint64_t n = 0; !bStop.load(); ++n)
            {
                slider.UpdatePos((n & 1) ? kHigh : kLow);
                nReports.fetch_add(1);
            }
        });

    const auto reported = [&](uint64_t nPos) { return nPos == kLow || nPos == kHigh; };
    EXPECT_TRUE(WaitFor([&] { return nReports.load() > 1000; }));
    // Read as fast as possible while the thread makes many reports: a torn
    // value lives only between the two halves' stores.
    const long nUntil = nReports.load() + 20000;
    for (long nReads = 0; nReports.load() < nUntil && nReads < 200000000; ++nReads)
    {
        const uint64_t nPos = slider.GetPos();
        if (!reported(nPos))
        {
            ADD_FAILURE() << std::hex << "a position nobody stored: 0x" << nPos;
            break;
        }
    }

    for (int nRound = 0; nRound < 20; ++nRound)
    {
        // Away from the reported positions' thumb (near 200), so that each
        // press moves the thumb to the mouse.
        const int x = 30 + nRound * 7;
        Press(slider, x, 6);
        const uint64_t nHeld = slider.PixelToPos(x);
        const long nBefore = nReports.load();
        EXPECT_TRUE(WaitFor([&] { return nReports.load() > nBefore + 200; }));
        // The drag set the position after the press; no report moved it.
        EXPECT_EQ(nHeld, slider.GetPos()) << "round " << nRound;
        slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(x + 3, 6));
        const uint64_t nMoved = slider.PixelToPos(x + 3);
        const long nAfterMove = nReports.load();
        EXPECT_TRUE(WaitFor([&] { return nReports.load() > nAfterMove + 200; }));
        EXPECT_EQ(nMoved, slider.GetPos()) << "round " << nRound;
        Release(slider, x + 3, 6);
        EXPECT_TRUE(WaitFor([&] { return reported(slider.GetPos()); }));
        PumpMessages();
    }
    bStop = true;
    reader.join();
    EXPECT_TRUE(reported(slider.GetPos()));
}

} // namespace
