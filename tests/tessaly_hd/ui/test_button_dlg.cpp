// The left panel from its template on the test display, under a stand-in
// main window that records what it is told: the buttons shown for a channel
// count, the page and selection marks (with counts and channels from outside
// its sixteen buttons), the buttons pressed, FILE OPEN answered and
// cancelled, the play-state box, and Enter and Escape handed to the main
// window.
#include "afx/cfiledialog.h"
#include "tessaly_hd/res/resource.h"
#include "tessaly_hd/ui/button_dlg.h"
#include "tests/tessaly_hd/ui/panel_owner.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using hd_panel_test::CPanelOwner;
using hd_panel_test::PumpMessages;
using hd_panel_test::WaitFor;

// The owner records what the panel sends it; the panel is its child, made from the dialog
// template.
class LeftPanelTest : public ::testing::Test
{
protected:
    // The owner's window must exist before the panel is created as its child.
    void SetUp() override
    {
        ASSERT_TRUE(m_owner.Create());
        ASSERT_TRUE(m_panel.Create(IDD_BUTTON_PANEL, &m_owner));
        m_panel.MoveWindow(0, 30, 200, 690, TRUE);
        m_panel.ShowWindow(SW_SHOW);
        // As the main window makes it: paused, four channels.
        m_panel.ShowPlayState(PLAYMODE_PAUSE, 0);
        m_panel.SetChannelCount(4);
        ASSERT_TRUE(WaitFor([&] { return m_owner.Has(WM_LOW_SPEC, 1, 0); }));
        m_owner.m_received.clear();
    }
    void TearDown() override
    {
        // An empty hook replaces any hook whose lambda captured a finished test's locals.
        CFileDialog::SetAnswerHook(CFileDialog::AnswerHook());
        // The panel is destroyed before its parent.
        m_panel.DestroyWindow();
        m_owner.DestroyWindow();
    }

    HWND Item(int nId) { return ::GetDlgItem(m_panel.m_hWnd, nId); }
    void Click(int nId)
    {
        ::SendMessageW(Item(nId), BM_CLICK, 0, 0);
        // BM_CLICK is handled synchronously, but the panel may post to the owner, so the queue is
        // pumped.
        PumpMessages();
    }
    // Visible channel buttons and layout buttons as text: 1 shown, 0 hidden.
    std::string Shown(int nFirstId, int nCount)
    {
        std::string text;
        for (int i = 0; i < nCount; ++i)
            text += ::IsWindowVisible(Item(nFirstId + i)) ? '1' : '0';
        return text;
    }
    // Channel marks as text: A active, H highlighted, B both, . plain.
    std::string Marks()
    {
        std::string text;
        for (int i = 0; i < PANEL_CHANNEL_BUTTONS; ++i)
        {
            CImgButton& button = m_panel.GetChannelButton(i);
            const int nState = button.GetImgState();
            const int nHighlight = button.GetHighlight();
            // A nonzero image state counts as active, and a nonzero highlight counts as
            // highlighted.
            text += nState ? (nHighlight ? 'B' : 'A') : (nHighlight ? 'H' : '.');
        }
        return text;
    }
    int ActiveLayoutButton()
    {
        // Returns -1 when no layout button is active and fails the test if two are.
        int nActive = -1;
        for (int j = 0; j < PANEL_LAYOUT_BUTTONS; ++j)
        {
            if (m_panel.GetLayoutButtonAt(j).GetImgState() == 1)
            {
                EXPECT_EQ(-1, nActive) << "two active layout buttons";
                nActive = j;
            }
        }
        return nActive;
    }

    CPanelOwner m_owner;
    CButtonDlg m_panel {&m_owner};
};

TEST_F(LeftPanelTest, ChannelCountDecidesTheButtonsShown)
{
    struct CASE
    {
        int nChannels;
        const char* pszChannels;
        const char* pszLayouts;
        int nActiveLayout;
    };
    // Worked cases: 8 channels show nine channel buttons and three layout buttons, with the third
    // active. Counts above 16 show every button. A count of -2 shows the same as a count of 1.
    const CASE cases[] = {
        {4, "1111000000000000", "1100", 1},  {8, "1111111110000000", "1110", 2},  {1, "1000000000000000", "1000", 0},
        {12, "1111111111111111", "1111", 3}, {40, "1111111111111111", "1111", 3}, {-2, "1000000000000000", "1000", 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.nChannels);
        m_panel.SetChannelCount(c.nChannels);
        EXPECT_EQ(c.pszChannels, Shown(IDC_BTN_CHANNEL_FIRST, PANEL_CHANNEL_BUTTONS));
        EXPECT_EQ(c.pszLayouts, Shown(IDC_LAYOUT_1, PANEL_LAYOUT_BUTTONS));
        EXPECT_EQ(c.nActiveLayout, ActiveLayoutButton());
    }
    // The main window hides the buttons above the engine's channels; an
    // index outside the buttons hides all of them or nothing.
    m_panel.SetChannelCount(16);
    // Hides the buttons from index 9 on and leaves the lower nine shown.
    m_panel.ShowButtonsFrom(9, FALSE);
    EXPECT_EQ("1111111110000000", Shown(IDC_BTN_CHANNEL_FIRST, PANEL_CHANNEL_BUTTONS));
    // Indices 16 and 99 lie past the buttons and change nothing, whatever the flag. Index -3 hides
    // every button.
    m_panel.ShowButtonsFrom(16, FALSE);
    m_panel.ShowButtonsFrom(99, TRUE);
    EXPECT_EQ("1111111110000000", Shown(IDC_BTN_CHANNEL_FIRST, PANEL_CHANNEL_BUTTONS));
    m_panel.ShowButtonsFrom(-3, FALSE);
    EXPECT_EQ("0000000000000000", Shown(IDC_BTN_CHANNEL_FIRST, PANEL_CHANNEL_BUTTONS));
}

TEST_F(LeftPanelTest, PageAndSelectionMarksStayWithinTheButtons)
{
    m_panel.SetChannelCount(16);
    m_panel.SetLayoutButton(4);
    // With the 4-button page the highlights are 4 to 7, and checking 5 makes it both: "....HBHH".
    m_panel.MarkVisibleChannels(4, 16, 4);
    m_panel.CheckChannelButton(5, 16);
    EXPECT_EQ("....HBHH........", Marks());

    // Counts and channels from outside the panel's sixteen buttons.
    m_panel.MarkVisibleChannels(15, 300, 0);
    m_panel.CheckChannelButton(15, 300);
    EXPECT_EQ("HHH............B", Marks());
    // A channel past the buttons clears the active mark and keeps the highlights.
    m_panel.CheckChannelButton(4000, 16);
    EXPECT_EQ("HHH............H", Marks());
    // Negative arguments leave every mark as it was.
    m_panel.MarkVisibleChannels(-7, -1, 9);
    m_panel.CheckChannelButton(-1, 16);
    EXPECT_EQ("HHH............H", Marks());
}

TEST_F(LeftPanelTest, ButtonsTellTheMainWindow)
{
    m_panel.SetChannelCount(16);
    struct CASE
    {
        int nId;
        UINT nMessage;
        WPARAM wParam;
        int nActiveLayout; // after the press
    };
    // A layout press moves the active layout button, and a channel press selects layout index 0.
    // Each press sends exactly one message with lParam 0.
    const CASE cases[] = {
        {IDC_LAYOUT_9, WM_SET_LAYOUT, 9, 2},
        {IDC_LAYOUT_16, WM_SET_LAYOUT, 16, 3},
        {IDC_BTN_CHANNEL_FIRST + 6, WM_SINGLE_CHANNEL, 6, 0},
        {IDC_LAYOUT_4, WM_SET_LAYOUT, 4, 1},
        {IDC_BTN_CHANNEL_FIRST + 15, WM_SINGLE_CHANNEL, 15, 0},
        {IDC_BTN_CAPTURE, WM_CAPTURE_SCREEN, 0, 0},
        {IDC_BTN_MAKEAVI, WM_AVI_BACKUP, 0, 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.nId);
        m_owner.m_received.clear();
        Click(c.nId);
        EXPECT_TRUE(WaitFor([&] { return m_owner.Has(c.nMessage, c.wParam, 0); }));
        EXPECT_EQ(1u, m_owner.m_received.size());
        EXPECT_EQ(c.nActiveLayout, ActiveLayoutButton());
    }
    // After the last channel press GetLayout gives 1 while the active button index is 0.
    EXPECT_EQ(1, m_panel.GetLayout());

    // Without AVI export the button is disabled.
    m_panel.EnableAviButton(FALSE);
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_BTN_MAKEAVI)));
    m_panel.EnableAviButton(TRUE);
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_BTN_MAKEAVI)));

    // The engine's layout callback only moves the active layout button.
    m_owner.m_received.clear();
    // The engine's callback moves the active layout button without telling the owner, and a null
    // panel is ignored.
    CButtonDlg::OnLayoutCallback(&m_panel, 9);
    EXPECT_EQ(2, ActiveLayoutButton());
    CButtonDlg::OnLayoutCallback(nullptr, 16);
    EXPECT_EQ(2, ActiveLayoutButton());
    EXPECT_TRUE(m_owner.m_received.empty());
}

TEST_F(LeftPanelTest, FileOpenHandsTheChosenPathToTheMainWindow)
{
    std::wstring filter;
    std::wstring title;
    CFileDialog::SetAnswerHook(
        [&](CFileDialog& dialog) -> INT_PTR
        {
            // The filter is a list of null-separated strings ended by an empty one. The loop joins
            // its pieces with "|".
            for (const wchar_t* p = dialog.m_ofn.lpstrFilter; *p != L'\0'; p += wcslen(p) + 1)
                filter += std::wstring(p) + L"|";
            title = dialog.m_ofn.lpstrTitle;
            return IDCANCEL;
        });
    Click(IDC_BTN_OPEN);
    EXPECT_EQ(L" Video Files (*.exe *.rmv *.dat)|*.exe;*.rmv;*.dat| All Files (*.*)|*.*|", filter);
    EXPECT_EQ(L" Video File Choice ... ", title);
    EXPECT_TRUE(m_owner.m_received.empty()) << "cancelled: nothing";

    CFileDialog::SetAnswerHook(
        [](CFileDialog& dialog) -> INT_PTR
        {
            dialog.SetPathName(L"C:\\backups\\camera 2.rmv");
            return IDOK;
        });
    Click(IDC_BTN_OPEN);
    // The owner copied the path while the call lasted, so the recorded path is still readable
    // here.
    const auto opens = m_owner.Of(WM_OPEN_FILE);
    ASSERT_EQ(1u, opens.size());
    EXPECT_EQ(L"C:\\backups\\camera 2.rmv", opens[0].path);
}

TEST_F(LeftPanelTest, PlayStateBoxShowsTheModeAndSpeed)
{
    // The state set in SetUp: paused at speed 0.
    EXPECT_EQ(std::wstring(L"Pause"), m_panel.GetStateText());
    EXPECT_EQ(std::wstring(L"X 0"), m_panel.GetSpeedText());

    m_panel.ShowPlayState(PLAYMODE_FF, 4);
    EXPECT_EQ(std::wstring(L"Forward Play"), m_panel.GetStateText());
    EXPECT_EQ(std::wstring(L"X 4"), m_panel.GetSpeedText());
    EXPECT_EQ(1, m_panel.GetSpeedStatus().GetDirection());
    EXPECT_FALSE(m_panel.GetSpeedStatus().IsStopped());

    m_panel.ShowPlayState(PLAYMODE_RR, 2);
    EXPECT_EQ(std::wstring(L"Backward Play"), m_panel.GetStateText());
    EXPECT_EQ(0, m_panel.GetSpeedStatus().GetDirection());

    m_panel.ShowPlayState(PLAYMODE_PAUSE, 0);
    EXPECT_TRUE(m_panel.GetSpeedStatus().IsStopped());

    // A mode the box does not know keeps the text.
    m_panel.ShowPlayState(PLAYMODE_END_POS, 0);
    EXPECT_EQ(std::wstring(L"Pause"), m_panel.GetStateText());

    // The third argument picks "Start Pos" when 1 and "Pause" when 0. The speed text follows the
    // second argument.
    m_panel.ShowStepState(PLAYMODE_STEPF, 1, 1);
    EXPECT_EQ(std::wstring(L"Start Pos"), m_panel.GetStateText());
    EXPECT_EQ(1, m_panel.GetSpeedStatus().GetDirection());
    m_panel.ShowStepState(PLAYMODE_STEPF, 1, 0);
    EXPECT_EQ(std::wstring(L"Pause"), m_panel.GetStateText());
    m_panel.ShowStepState(PLAYMODE_STEPR, 3, 0);
    EXPECT_EQ(std::wstring(L"Pause"), m_panel.GetStateText());
    EXPECT_EQ(std::wstring(L"X 3"), m_panel.GetSpeedText());
}

TEST_F(LeftPanelTest, EnterAndEscapeGoToTheMainWindowAndNoFurther)
{
    HWND hButton = Item(IDC_BTN_OPEN);
    for (WPARAM key : {VK_ESCAPE, VK_RETURN, VK_SPACE})
    {
        SCOPED_TRACE(key);
        m_owner.m_received.clear();
        MSG msg {hButton, WM_KEYDOWN, key, 0, 0, {}};
        // Called directly, so that the key's wParam can be checked afterwards. The panel clears it
        // for all three keys, Space too.
        m_panel.PreTranslateMessage(&msg);
        EXPECT_EQ(0u, msg.wParam);
        PumpMessages();
        if (key == VK_SPACE)
        {
            EXPECT_TRUE(m_owner.m_received.empty());
        }
        else
        {
            // Escape and Enter reach the owner as WM_KEYDOWN with the same key; Space reaches it
            // not at all.
            EXPECT_TRUE(m_owner.Has(WM_KEYDOWN, key, 0));
        }
    }
    // Low Spec stays hidden.
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_CHK_LOWSPEC)));
}

} // namespace
