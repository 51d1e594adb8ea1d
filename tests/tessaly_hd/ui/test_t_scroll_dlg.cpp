// The play bar from its template on the test display, under a stand-in main
// window that records what it is told: the transport buttons and the sound
// button pressed, the sliders moved, the engine's play-state and position
// reports from the window's thread and from a thread of the engine's, and
// the layout that follows the bar's width.
#include "tessaly_hd/res/resource.h"
#include "tessaly_hd/ui/t_scroll_dlg.h"
#include "tests/tessaly_hd/ui/panel_owner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace
{

using hd_panel_test::CPanelOwner;
using hd_panel_test::PumpMessages;
using hd_panel_test::RECEIVED;
using hd_panel_test::WaitFor;

// The bar as the main window places it in a 1280 x 720 window.
const RECT kBarRect {200, 660, 1280, 720};

class PlayBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_owner.Create());
        ASSERT_TRUE(m_bar.Create(IDD_PLAY_BAR, &m_owner));
        m_bar.MoveWindow(&kBarRect, TRUE);
        m_bar.ShowWindow(SW_SHOW);
        ASSERT_TRUE(WaitFor([&] { return m_owner.Has(WM_AUDIO_CONTROL, AUDIO_CMD_VOLUME, 5); }));
        m_owner.m_received.clear();
    }
    void TearDown() override
    {
        m_bar.DestroyWindow();
        m_owner.DestroyWindow();
    }

    HWND Item(int nId) { return ::GetDlgItem(m_bar.m_hWnd, nId); }
    void Click(int nId)
    {
        ::SendMessageW(Item(nId), BM_CLICK, 0, 0);
        PumpMessages();
    }
    // Enabled and active flags of the nine transport buttons as text: e
    // enabled, d disabled, A active.
    std::string Looks()
    {
        std::string text;
        for (int i = 0; i < PLAY_BUTTON_COUNT; ++i)
        {
            CImgButton& button = m_bar.GetPlayButton(i);
            text += !button.IsWindowEnabled() ? 'd' : (button.GetImgState() ? 'A' : 'e');
        }
        return text;
    }
    RECT ChildRect(int nId)
    {
        RECT rect {};
        ::GetWindowRect(Item(nId), &rect);
        ::MapWindowPoints(nullptr, m_bar.m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    CPanelOwner m_owner;
    CTScrollDlg m_bar {&m_owner};
};

TEST_F(PlayBarTest, TransportButtonsAskTheMainWindowForTheirPlayMode)
{
    struct CASE
    {
        int nId;
        int nMode;
    };
    const CASE cases[] = {
        {IDC_BTN_START_POS, PLAYMODE_START_POS}, {IDC_BTN_REW, PLAYMODE_RR},      {IDC_BTN_STEPBACK, PLAYMODE_STEPR},
        {IDC_BTN_BACKPLAY, PLAYMODE_PLAYR},      {IDC_BTN_PAUSE, PLAYMODE_PAUSE}, {IDC_BTN_PLAY, PLAYMODE_PLAY},
        {IDC_BTN_STEP, PLAYMODE_STEPF},          {IDC_BTN_FF, PLAYMODE_FF},       {IDC_BTN_END_POS, PLAYMODE_END_POS},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.nId);
        m_owner.m_received.clear();
        Click(c.nId);
        ASSERT_EQ(1u, m_owner.m_received.size());
        EXPECT_TRUE(m_owner.m_received[0].Is(WM_PLAY_MODE, static_cast<WPARAM>(c.nMode), 0));
    }
    // The template's captions, never shown once the images are set.
    wchar_t szCaption[16] {};
    ::GetWindowTextW(Item(IDC_BTN_START_POS), szCaption, 16);
    EXPECT_EQ(std::wstring(L"||\u25C0"), szCaption);
    ::GetWindowTextW(Item(IDC_BTN_PAUSE), szCaption, 16);
    EXPECT_EQ(std::wstring(L"\u25A0"), szCaption);
    // End Pos is made hidden and stays so; every button has its strip.
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_BTN_END_POS)));
    for (int i = 0; i < PLAY_BUTTON_COUNT; ++i)
    {
        EXPECT_EQ(32, m_bar.GetPlayButton(i).GetStateWidth()) << i;
        EXPECT_EQ(std::wstring(PlayButtons()[static_cast<size_t>(i)].pszTip),
                  m_bar.GetPlayButton(i).GetToolTipText().GetString());
    }
}

TEST_F(PlayBarTest, SoundButtonTogglesTheSoundOffAndOn)
{
    EXPECT_EQ(std::wstring(L"USE AUDIO"), m_bar.GetAudioButton().GetToolTipText().GetString());
    Click(IDC_BTN_AUDIO);
    EXPECT_TRUE(WaitFor([&] { return m_owner.Has(WM_AUDIO_CONTROL, AUDIO_CMD_PAUSE, 1); }));
    EXPECT_EQ(1, m_bar.GetAudioButton().GetImgState());
    m_owner.m_received.clear();
    Click(IDC_BTN_AUDIO);
    EXPECT_TRUE(WaitFor([&] { return m_owner.Has(WM_AUDIO_CONTROL, AUDIO_CMD_PAUSE, 0); }));
    EXPECT_EQ(0, m_bar.GetAudioButton().GetImgState());
}

TEST_F(PlayBarTest, SliderMovesSeekOrSetTheVolume)
{
    struct CASE
    {
        const char* pszWhat;
        int nId;
        LPARAM nLow;
        UINT nMessage; // 0: nothing reaches the main window
        WPARAM wParam;
        LPARAM lParam;
    };
    const CASE cases[] = {
        {"position", IDC_SLIDER_POS, 0x12345, WM_SEEK_POSITION, 0x12345, 2},
        {"position at 0", IDC_SLIDER_POS, 0, 0, 0, 0},
        {"position reading negative", IDC_SLIDER_POS, static_cast<LPARAM>(0x80000000u), 0, 0, 0},
        {"volume", IDC_SLIDER_VOLUME, 7, WM_AUDIO_CONTROL, AUDIO_CMD_VOLUME, 7},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        m_owner.m_received.clear();
        ::PostMessageW(m_bar.m_hWnd, WM_SLIDER_MOVED, static_cast<WPARAM>(c.nId), c.nLow);
        PumpMessages();
        PumpMessages();
        if (c.nMessage == 0)
        {
            EXPECT_TRUE(m_owner.m_received.empty());
        }
        else
        {
            ASSERT_EQ(1u, m_owner.m_received.size());
            EXPECT_TRUE(m_owner.m_received[0].Is(c.nMessage, c.wParam, c.lParam));
        }
    }

    // A real drag of the volume thumb to beyond the slider's right end.
    HWND hVolume = Item(IDC_SLIDER_VOLUME);
    m_owner.m_received.clear();
    const int x = static_cast<int>(m_bar.GetVolumeSlider().PosToPixel(m_bar.GetVolumeSlider().GetPos()));
    ::SendMessageW(hVolume, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 6));
    ::SendMessageW(hVolume, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 400, 6));
    ::SendMessageW(hVolume, WM_LBUTTONUP, 0, MAKELPARAM(x + 400, 6));
    EXPECT_TRUE(WaitFor([&] { return m_owner.Has(WM_AUDIO_CONTROL, AUDIO_CMD_VOLUME, 10); }));
}

TEST_F(PlayBarTest, PlayStateReportsSetTheButtonsAndTellTheMainWindow)
{
    struct CASE
    {
        const char* pszWhat;
        PlayMode nMode;
        int nKind;
        const char* pszLooks;
        UINT nMessage; // 0: none
    };
    const CASE cases[] = {
        {"play", PLAYMODE_PLAY, 0, "eeeedeeee", WM_PLAY_STATE},
        {"fast forward", PLAYMODE_FF, 0, "eeeeeeAee", WM_PLAY_STATE},
        {"fast forward again keeps FF active and enabled", PLAYMODE_FF, 0, "eeeeeeAee", WM_PLAY_STATE},
        {"pause at the end of the data", PLAYMODE_PAUSE, 0, "eeedeeeee", WM_PLAY_STATE},
        {"step after a slider seek", PLAYMODE_STEPF, 2, "eeedeeeee", WM_STEP_AT_POS},
        {"step after go to start", PLAYMODE_STEPF, 1, "eeedeeeee", WM_STEP_AT_MARK},
        {"seek while stepping backward: buttons reset, no message", PLAYMODE_STEPR, 2, "eeeeeeeee", 0},
        {"backward play", PLAYMODE_PLAYR, 0, "eedeeeeee", WM_PLAY_STATE},
        {"unknown kind: nothing", PLAYMODE_PLAY, 3, "eedeeeeee", 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        m_owner.m_received.clear();
        EXPECT_EQ(0, CTScrollDlg::OnPlayState(&m_bar, c.nMode, c.nKind));
        EXPECT_EQ(c.pszLooks, Looks());
        if (c.nMessage == 0)
        {
            EXPECT_TRUE(m_owner.m_received.empty());
        }
        else
        {
            ASSERT_EQ(1u, m_owner.m_received.size());
            EXPECT_TRUE(m_owner.m_received[0].Is(c.nMessage, static_cast<WPARAM>(c.nMode), -1));
        }
    }
    // No play bar: nothing.
    EXPECT_EQ(0, CTScrollDlg::OnPlayState(nullptr, PLAYMODE_PLAY, 0));
    // The main window's own call passes its speed on.
    m_owner.m_received.clear();
    m_bar.SetPlayButtons(PLAYMODE_RR, 4);
    EXPECT_EQ("Aeeeeeeee", Looks());
    ASSERT_EQ(1u, m_owner.m_received.size());
    EXPECT_TRUE(m_owner.m_received[0].Is(WM_PLAY_STATE, PLAYMODE_RR, 4));
}

DWORD WINAPI ReportEndsOfData(LPVOID pParam)
{
    auto* pBar = static_cast<CTScrollDlg*>(pParam);
    for (int i = 0; i < 20; ++i)
    {
        CTScrollDlg::OnPlayState(pBar, PLAYMODE_PAUSE, 0);
        CTScrollDlg::OnPlayState(pBar, PLAYMODE_STEPF, 2);
    }
    return 0;
}

TEST_F(PlayBarTest, EngineThreadReportsWhileTheWindowThreadWaitsForIt)
{
    // The engine's thread reports the ends of the data while the window's
    // thread gives play commands and then waits for that thread without
    // handling messages, as an open waits for the reading thread to stop.
    m_bar.SetPlayButtons(PLAYMODE_PLAY, -1);
    HANDLE hThread = ::CreateThread(nullptr, 0, &ReportEndsOfData, &m_bar, 0, nullptr);
    ASSERT_NE(nullptr, hThread);
    const DWORD nWait = ::WaitForSingleObject(hThread, 10000);
    EXPECT_EQ(WAIT_OBJECT_0, nWait) << "the reporting thread waited for the window's thread";
    if (nWait != WAIT_OBJECT_0)
        WaitFor([&] { return ::WaitForSingleObject(hThread, 0) == WAIT_OBJECT_0; });
    ::CloseHandle(hThread);

    // Every report reaches the main window on its own thread, in order.
    EXPECT_TRUE(WaitFor([&] { return m_owner.m_received.size() >= 41; }));
    const std::vector<RECEIVED> states = m_owner.Of(WM_PLAY_STATE);
    const std::vector<RECEIVED> steps = m_owner.Of(WM_STEP_AT_POS);
    EXPECT_EQ(21u, states.size());
    EXPECT_EQ(20u, steps.size());
    for (const RECEIVED& r : m_owner.m_received)
        EXPECT_EQ(::GetCurrentThreadId(), r.nThread);
    for (size_t i = 0; i + 1 < m_owner.m_received.size(); ++i)
    {
        const RECEIVED& r = m_owner.m_received[i];
        if (r.nMessage == WM_PLAY_STATE && r.wParam == PLAYMODE_PAUSE)
        {
            EXPECT_EQ(static_cast<UINT>(WM_STEP_AT_POS), m_owner.m_received[i + 1].nMessage) << i;
        }
    }
    // The last report wins: a step shown, PAUSE drawn active.
    EXPECT_EQ(WM_STEP_AT_POS, m_owner.m_received.back().nMessage);
    EXPECT_EQ("eeedeeeee", Looks());
}

DWORD WINAPI ReportPosition(LPVOID pParam)
{
    // Above 4 GiB: both halves count.
    CTScrollDlg::OnPlayPosition(pParam, 0x00001000u, 0x1u);
    CTScrollDlg::OnPlayPosition(nullptr, 0x2000u, 0);
    return 0;
}

TEST_F(PlayBarTest, EnginePositionsMoveThePositionSlider)
{
    CBitmapSlider& slider = m_bar.GetPositionSlider();
    EXPECT_EQ(0u, slider.GetMin());
    EXPECT_EQ(1u, slider.GetMax());
    slider.InitRange(4096, UINT64_C(0x180000000), FALSE);
    HANDLE hThread = ::CreateThread(nullptr, 0, &ReportPosition, &m_bar, 0, nullptr);
    ASSERT_NE(nullptr, hThread);
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(hThread, 10000));
    ::CloseHandle(hThread);
    EXPECT_EQ(UINT64_C(0x100001000), slider.GetPos());
}

TEST_F(PlayBarTest, LayoutFollowsTheBarsWidth)
{
    // 1080 wide: the volume slider 150 from the right, the sound button 5
    // left of it, the position slider from 320 to 10 before the sound button.
    const RECT volume = ChildRect(IDC_SLIDER_VOLUME);
    const RECT sound = ChildRect(IDC_BTN_AUDIO);
    const RECT position = ChildRect(IDC_SLIDER_POS);
    EXPECT_EQ(930, volume.left);
    EXPECT_EQ(15, volume.top);
    EXPECT_EQ(130, volume.right - volume.left);
    EXPECT_EQ(13, volume.bottom - volume.top);
    EXPECT_EQ(925, sound.right);
    EXPECT_EQ(12, sound.top);
    EXPECT_EQ(320, position.left);
    EXPECT_EQ(sound.left - 10, position.right);

    // Narrower.
    m_bar.MoveWindow(200, 500, 700, 60, TRUE);
    EXPECT_EQ(550, ChildRect(IDC_SLIDER_VOLUME).left);
    EXPECT_EQ(ChildRect(IDC_BTN_AUDIO).left - 10, ChildRect(IDC_SLIDER_POS).right);
}

TEST_F(PlayBarTest, EnterEscapeAndSpaceDoNothing)
{
    for (WPARAM key : {VK_RETURN, VK_ESCAPE, VK_SPACE})
    {
        MSG msg {Item(IDC_BTN_PLAY), WM_KEYDOWN, key, 0, 0, {}};
        m_bar.PreTranslateMessage(&msg);
        EXPECT_EQ(0u, msg.wParam) << key;
    }
    MSG other {Item(IDC_BTN_PLAY), WM_KEYDOWN, 'A', 0, 0, {}};
    m_bar.PreTranslateMessage(&other);
    EXPECT_EQ(static_cast<WPARAM>('A'), other.wParam);
    PumpMessages();
    EXPECT_TRUE(m_owner.Of(WM_PLAY_MODE).empty());
}

} // namespace
