// The message popup from its template on the test display: placed around its
// text on the owner, translucent, its countdown driven tick by tick through
// its timer message, a message that stays until OK, and OPEN through a
// recorder in place of the explorer.
#include "tessaly_hd/res/resource.h"
#include "tessaly_hd/ui/trans_msg.h"
#include "tests/support/dialog_pump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using dialog_pump::PumpMessages;
using dialog_pump::WaitFor;

std::vector<std::wstring> g_explorerRuns;

HINSTANCE RecordExplorer(HWND, LPCWSTR pszParameters)
{
    g_explorerRuns.emplace_back(pszParameters);
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
}

const RECT kOwnerRect {100, 80, 900, 680};

// An owner window and a popup made as the main window makes its own: the
// owner set, 2 seconds, OPEN offered, made hidden.
class TransMsgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_explorerRuns.clear();
        m_pfnPrevious = CTransMsg::SetExplorerStarter(&RecordExplorer);
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, kOwnerRect, nullptr, 0));
        m_popup.SetInfo(&m_owner, CString(), 2, 1);
        ASSERT_TRUE(m_popup.Create(IDD_TRANS_MSG, &m_owner));
        ASSERT_FALSE(m_popup.IsWindowVisible());
    }
    void TearDown() override
    {
        m_popup.DestroyWindow();
        m_owner.DestroyWindow();
        CTransMsg::SetExplorerStarter(m_pfnPrevious);
    }

    void Show(const wchar_t* pszMessage, const wchar_t* pszFolder, BOOL bAutoClose)
    {
        m_popup.SetMessage(CString(pszMessage), CString(pszFolder), bAutoClose);
        m_popup.ShowWindow(SW_SHOW);
        PumpMessages();
    }

    void Tick() { ::SendMessageW(m_popup.m_hWnd, WM_TIMER, TIMER_COUNTDOWN, 0); }

    RECT WindowRect(HWND hWnd)
    {
        RECT rect {};
        ::GetWindowRect(hWnd, &rect);
        return rect;
    }

    CWnd m_owner;
    CTransMsg m_popup;
    CTransMsg::PFN_START_EXPLORER m_pfnPrevious = nullptr;
};

TEST_F(TransMsgTest, AutoClosingMessageHidesWhenItsSecondsRunOut)
{
    Show(L"Saved", L"", TRUE);
    EXPECT_EQ(2, m_popup.GetCountdown());
    Tick();
    EXPECT_EQ(1, m_popup.GetCountdown());
    PumpMessages();
    EXPECT_TRUE(m_popup.IsWindowVisible());
    Tick();
    EXPECT_EQ(0, m_popup.GetCountdown());
    EXPECT_TRUE(WaitFor([&] { return !m_popup.IsWindowVisible(); }));

    // Shown again, it counts from the start again.
    Show(L"Saved again", L"", TRUE);
    EXPECT_EQ(2, m_popup.GetCountdown());
    EXPECT_TRUE(m_popup.IsWindowVisible());
}

TEST_F(TransMsgTest, MessageUntilOkStopsAnEarlierCountdown)
{
    Show(L"Saved", L"", TRUE);
    Show(L" Undefined File Type ", L"", FALSE);
    // No countdown of the earlier notice may close this one.
    EXPECT_FALSE(::KillTimer(m_popup.m_hWnd, TIMER_COUNTDOWN));
    EXPECT_TRUE(m_popup.IsWindowVisible());

    ::SendMessageW(::GetDlgItem(m_popup.m_hWnd, IDC_BTN_MSG_OK), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !m_popup.IsWindowVisible(); }));
}

TEST_F(TransMsgTest, OpenStartsTheExplorerOnTheQuotedFolder)
{
    struct CASE
    {
        const char* pszWhat;
        std::wstring folder;
        bool bOffered;
        std::vector<std::wstring> runs;
    };
    const std::wstring tooLong = L"C:\\" + std::wstring(300, L'd');
    const CASE cases[] = {
        {"folder with spaces", L"C:\\users\\root\\My Captures", true, {L"\"C:\\users\\root\\My Captures\""}},
        {"no folder: no OPEN", L"", false, {}},
        {"longer than any path", tooLong, true, {}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        g_explorerRuns.clear();
        Show((c.folder + L"\\still.bmp").c_str(), c.folder.c_str(), TRUE);
        HWND hOpen = ::GetDlgItem(m_popup.m_hWnd, IDC_BTN_FOLDER_OPEN);
        EXPECT_EQ(c.bOffered, ::IsWindowVisible(hOpen) != FALSE);
        EXPECT_EQ(c.bOffered ? 1 : 0, m_popup.IsOpenOffered());
        // Pressed even when hidden: a hidden OPEN must still start nothing.
        ::SendMessageW(m_popup.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BTN_FOLDER_OPEN, BN_CLICKED),
                       reinterpret_cast<LPARAM>(hOpen));
        EXPECT_EQ(c.runs, g_explorerRuns);
    }
}

TEST_F(TransMsgTest, PlacedAroundItsTextOnTheOwnerAndTranslucent)
{
    EXPECT_NE(0, ::GetWindowLongW(m_popup.m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);

    const std::wstring words = L"A still image was saved in the capture folder of this viewer";
    ASSERT_EQ(60u, words.size());
    for (const std::wstring& message : {words, std::wstring(L"Saved")})
    {
        SCOPED_TRACE(std::string(message.begin(), message.end()));
        Show(message.c_str(), L"C:\\Captures", TRUE);
        const RECT popup = WindowRect(m_popup.m_hWnd);
        const int nWidth = popup.right - popup.left;
        const int nHeight = popup.bottom - popup.top;
        if (message.size() > 50)
        {
            EXPECT_GE(nWidth, 550);
        }
        EXPECT_GE(nHeight, 60);
        // Centred on the owner, each half truncated.
        EXPECT_EQ(kOwnerRect.left + (kOwnerRect.right - kOwnerRect.left) / 2 - nWidth / 2, popup.left);
        EXPECT_EQ(kOwnerRect.top + (kOwnerRect.bottom - kOwnerRect.top) / 2 - nHeight / 2, popup.top);

        // OK in the lower right corner, OPEN just left of it.
        const RECT ok = WindowRect(::GetDlgItem(m_popup.m_hWnd, IDC_BTN_MSG_OK));
        const RECT open = WindowRect(::GetDlgItem(m_popup.m_hWnd, IDC_BTN_FOLDER_OPEN));
        EXPECT_EQ(popup.right - 10, ok.right);
        EXPECT_EQ(popup.bottom - 10, ok.bottom);
        EXPECT_EQ(75, ok.right - ok.left);
        EXPECT_EQ(20, ok.bottom - ok.top);
        EXPECT_EQ(ok.left - 1, open.right);
        EXPECT_EQ(ok.top, open.top);
    }
}

} // namespace
