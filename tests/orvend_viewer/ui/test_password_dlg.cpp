// The password dialog from its template under Wine, set up from the fixture
// writer's headers (their digests come from the writer's own SHA-256): typed
// entries, the "Invalid Password" loop, Cancel, the edit's limit, the colours
// and the caption drag.
#include "afx/cfile.h"
#include "orvend_viewer/res/resource.h"
#include "orvend_viewer/ui/password_dlg.h"
#include "shared/window/file_byte_source.h"
#include "tests/orvend_viewer/ui/dialog_test_support.h"
#include "tests/support/fixture_path.h"
#include "tests/support/output_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using dialog_test::PixelOf;

// A dialog still up by then has failed; the script cancels it so that the
// failure is reported rather than hanging the run.
constexpr UINT kSafetyTimeoutMs = 20000;
constexpr UINT kCheckPeriodMs = 30;

const std::wstring kInvalid = L"Invalid Password";

BK_HEADER_LOCATION ReadHeader(const wchar_t* pszFixture)
{
    BK_HEADER_LOCATION location {};
    location.nResult = HEADER_LOCATE_READ_FAILED;
    CFile file;
    if (file.Open(FixturePath(pszFixture), CFile::modeRead | CFile::shareDenyNone))
    {
        CFileByteSource source(file);
        LocateBackupHeader(source, location);
    }
    return location;
}

// One showing of the dialog: what is typed, and the button that answers it.
// With a check, the button is pressed once the check holds on the shown
// dialog (it is asked again every few milliseconds).
struct Entry
{
    std::wstring typed;
    int nButton;
    std::function<bool(HWND)> check;
};

// Answers the dialog each time its window is made, from the hook that sees
// WM_INITDIALOG come back; the test's thread runs the dialog's modal loop,
// which also runs the script's timers.
class CPasswordScript
{
public:
    CPasswordScript(CPasswordDlg& dlg, std::vector<Entry> entries) : m_dlg(dlg), m_entries(std::move(entries))
    {
        s_pThis = this;
        m_hHook = ::SetWindowsHookExW(WH_CALLWNDPROCRET, &CPasswordScript::Hook, nullptr, ::GetCurrentThreadId());
        m_nSafetyTimer = ::SetTimer(nullptr, 0, kSafetyTimeoutMs, &CPasswordScript::OnSafety);
    }
    ~CPasswordScript()
    {
        ::KillTimer(nullptr, m_nSafetyTimer);
        if (m_nCheckTimer)
            ::KillTimer(nullptr, m_nCheckTimer);
        ::UnhookWindowsHookEx(m_hHook);
        s_pThis = nullptr;
    }
    CPasswordScript(const CPasswordScript&) = delete;
    CPasswordScript& operator=(const CPasswordScript&) = delete;

    int m_nShown = 0;
    bool m_bTimedOut = false;

private:
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam)
    {
        const CWPRETSTRUCT* pMsg = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (nCode == HC_ACTION && s_pThis && pMsg->message == WM_INITDIALOG && pMsg->hwnd == s_pThis->m_dlg.m_hWnd)
            s_pThis->OnShown(pMsg->hwnd);
        return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
    }

    void OnShown(HWND hDlg)
    {
        const size_t nIndex = static_cast<size_t>(m_nShown++);
        if (nIndex >= m_entries.size())
        {
            Press(hDlg, IDCANCEL);
            return;
        }
        const Entry& entry = m_entries[nIndex];
        ::SetDlgItemTextW(hDlg, IDC_EDIT_PASSWORD, entry.typed.c_str());
        if (entry.check)
        {
            m_hChecked = hDlg;
            m_check = entry.check;
            m_nCheckButton = entry.nButton;
            m_nCheckTimer = ::SetTimer(nullptr, 0, kCheckPeriodMs, &CPasswordScript::OnCheck);
        }
        else
        {
            Press(hDlg, entry.nButton);
        }
    }

    static void Press(HWND hDlg, int nButton) { ::PostMessageW(::GetDlgItem(hDlg, nButton), BM_CLICK, 0, 0); }

    static void CALLBACK OnCheck(HWND, UINT, UINT_PTR, DWORD)
    {
        if (!s_pThis || !s_pThis->m_check || !s_pThis->m_check(s_pThis->m_hChecked))
            return;
        ::KillTimer(nullptr, s_pThis->m_nCheckTimer);
        s_pThis->m_nCheckTimer = 0;
        s_pThis->m_check = nullptr;
        Press(s_pThis->m_hChecked, s_pThis->m_nCheckButton);
    }

    static void CALLBACK OnSafety(HWND, UINT, UINT_PTR, DWORD)
    {
        if (!s_pThis)
            return;
        s_pThis->m_bTimedOut = true;
        s_pThis->m_entries.clear();
        if (s_pThis->m_dlg.m_hWnd)
            ::PostMessageW(s_pThis->m_dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }

    static inline CPasswordScript* s_pThis = nullptr;
    CPasswordDlg& m_dlg;
    std::vector<Entry> m_entries;
    HHOOK m_hHook = nullptr;
    UINT_PTR m_nSafetyTimer = 0;
    UINT_PTR m_nCheckTimer = 0;
    HWND m_hChecked = nullptr;
    std::function<bool(HWND)> m_check;
    int m_nCheckButton = IDCANCEL;
};

enum class Header
{
    V1,
    V2
};

struct PromptCase
{
    const char* pszName;
    const wchar_t* pszFixture; // null: the header below
    Header header;
    std::vector<Entry> entries;
    BOOL bMatched;
};

TEST(PasswordDialog, AsksAgainAfterEachWrongEntryUntilTheRightOneOrCancel)
{
    // A newer header whose texts are UTF-32: it has a digest, but no typed
    // password has a byte form to hash.
    BK_INFO_V2 utf32 {};
    InitBkInfoV2(utf32);
    utf32.StringFormat = FMT_UTF32;
    const uint8_t ansi1234[] = {'1', '2', '3', '4'};
    HashPassword(ansi1234, sizeof(ansi1234), utf32.PasswordDigest);

    const PromptCase cases[] = {
        {"v2_ansi_self_playing", L"main_exe.exe", Header::V2, {{L"4321", IDOK, {}}, {L"1234", IDOK, {}}}, TRUE},
        {"v2_utf16", L"magic_dncs.rmv", Header::V2, {{L"1234", IDOK, {}}, {L"4321", IDOK, {}}}, TRUE},
        // Ten characters stored, eight compared.
        {"v1_utf8_first_eight",
         L"magic_cnbs.rmv",
         Header::V1,
         {{L"12345678abc", IDOK, {}}, {L"12345678", IDOK, {}}},
         TRUE},
        {"cancel_after_wrong", L"main_exe.exe", Header::V2, {{L"12345", IDOK, {}}, {L"", IDCANCEL, {}}}, FALSE},
        {"utf32_only_cancel_ends", nullptr, Header::V2, {{L"1234", IDOK, {}}, {L"1234", IDCANCEL, {}}}, FALSE},
    };
    for (const PromptCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CPasswordDlg dlg;
        if (c.pszFixture)
        {
            const BK_HEADER_LOCATION location = ReadHeader(c.pszFixture);
            if (c.header == Header::V2)
            {
                ASSERT_EQ(HEADER_LOCATE_V2, location.nResult);
                ASSERT_TRUE(dlg.SetFromHeader(location.InfoV2));
            }
            else
            {
                ASSERT_EQ(HEADER_LOCATE_V1, location.nResult);
                ASSERT_TRUE(dlg.SetFromHeader(location.InfoV1));
            }
        }
        else
        {
            ASSERT_TRUE(dlg.SetFromHeader(utf32));
        }

        COutputCapture capture;
        CPasswordScript script(dlg, c.entries);
        EXPECT_EQ(c.bMatched, dlg.AskPassword());
        EXPECT_FALSE(script.m_bTimedOut);
        EXPECT_EQ(2, script.m_nShown);
        // One box for the wrong entry; none for the right one or the Cancel.
        EXPECT_EQ(std::vector<std::wstring> {kInvalid}, capture.Boxes());
        EXPECT_EQ(c.bMatched, dlg.m_bMatched);
    }
}

TEST(PasswordDialog, BackupsWithoutPasswordAskNothing)
{
    CPasswordDlg dlg;
    const BK_HEADER_LOCATION plain = ReadHeader(L"main_plain.rmv");
    ASSERT_EQ(HEADER_LOCATE_V2, plain.nResult);
    EXPECT_FALSE(dlg.SetFromHeader(plain.InfoV2));

    // Cleared mark, whatever follows it.
    BK_INFO_V2 marked {};
    InitBkInfoV2(marked);
    std::memset(marked.PasswordDigest + NO_PASSWORD_MARK_BYTES, 0x5A, PASSWORD_DIGEST_SIZE - NO_PASSWORD_MARK_BYTES);
    EXPECT_FALSE(dlg.SetFromHeader(marked));

    BK_INFO_V1 empty {};
    empty.StringFormat = FMT_ANSI;
    EXPECT_FALSE(dlg.SetFromHeader(empty));
    // An older header's ANSI text goes through the code page.
    std::memcpy(empty.PasswordText, "abcdefghij", 10);
    ASSERT_TRUE(dlg.SetFromHeader(empty));
    EXPECT_EQ(0, dlg.m_bHeaderV2);
    EXPECT_STREQ(L"abcdefgh", dlg.m_strPassword);
}

TEST(PasswordDialog, EditTakesSixteenCharactersAndTheDialogIsDarkAndDraggable)
{
    const BK_HEADER_LOCATION location = ReadHeader(L"main_exe.exe");
    ASSERT_EQ(HEADER_LOCATE_V2, location.nResult);
    CPasswordDlg dlg;
    ASSERT_TRUE(dlg.SetFromHeader(location.InfoV2));
    // A match of an earlier showing does not survive into the next.
    dlg.m_bMatched = 1;

    dialog_test::CCaptionDragCatcher catcher;
    ASSERT_TRUE(catcher.IsHooked());
    int nPastedLength = -1;
    LOGFONTW editFont {};
    HWND hShown = nullptr;
    POINT ptPressScreen {};
    bool bLooksRight = false;
    auto check = [&](HWND hDlg)
    {
        if (!hShown)
        {
            hShown = hDlg;
            // Away from the screen's origin, where client and screen
            // coordinates would be alike.
            ::SetWindowPos(hDlg, nullptr, 230, 170, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            HWND hEdit = ::GetDlgItem(hDlg, IDC_EDIT_PASSWORD);
            // Pasting goes through the selection replacement, which the
            // limit holds; setting the window text would not.
            ::SetWindowTextW(hEdit, L"");
            ::SendMessageW(hEdit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"abcdefghijklmnopqrst"));
            nPastedLength = ::GetWindowTextLengthW(hEdit);
            ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(hEdit, WM_GETFONT, 0, 0)), sizeof(editFont), &editFont);
            ptPressScreen = POINT {3, 3};
            ::ClientToScreen(hDlg, &ptPressScreen);
            ::SendMessageW(hDlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        }
        bLooksRight = PixelOf(hDlg, 2, 2) == RGB(0, 0, 0) &&
                      PixelOf(::GetDlgItem(hDlg, IDOK), 2, 2) == RGB(100, 100, 100) &&
                      PixelOf(::GetDlgItem(hDlg, IDCANCEL), 2, 2) == RGB(100, 100, 100);
        return bLooksRight && catcher.m_nCaught > 0;
    };

    COutputCapture capture;
    CPasswordScript script(dlg, {{L"", IDCANCEL, check}});
    EXPECT_FALSE(dlg.AskPassword());
    EXPECT_FALSE(script.m_bTimedOut);
    EXPECT_TRUE(capture.Boxes().empty());
    EXPECT_EQ(0, dlg.m_bMatched);

    EXPECT_EQ(16, nPastedLength);
    EXPECT_EQ(20, editFont.lfHeight);
    EXPECT_EQ(FW_BOLD, editFont.lfWeight);
    EXPECT_TRUE(bLooksRight) << "black background, grey button faces";

    // The caption press carries the screen point under the click.
    EXPECT_EQ(1, catcher.m_nCaught);
    EXPECT_EQ(hShown, catcher.m_hWnd);
    EXPECT_EQ(static_cast<WPARAM>(HTCAPTION), catcher.m_nHitTest);
    EXPECT_EQ(ptPressScreen.x, catcher.m_ptScreen.x);
    EXPECT_EQ(ptPressScreen.y, catcher.m_ptScreen.y);
}

} // namespace
