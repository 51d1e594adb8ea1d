// The high-definition viewer's password dialog from its template under Wine:
// typed entries hashed by the backup's string format against digests made
// here from the salt and the expected bytes, the edit's limit, the result
// flag of each showing, and Cancel.
#include "shared/core/password_salt.h"
#include "shared/core/sha256.h"
#include "tessaly_hd/ui/pass_word.h"
#include "tests/tessaly_hd/ui/hd_dialog_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using hd_dialog_test::CDialogScript;
using hd_dialog_test::Entry;

struct Digest
{
    uint8_t bytes[PASSWORD_DIGEST_SIZE];
};

// The recorder's digest of the password bytes, made without the code under
// test: SHA-256 over the salt, then the bytes.
Digest RecorderDigest(const std::vector<uint8_t>& password)
{
    static const uint8_t kSalt[] = {PASSWORD_SALT_BYTES};
    SHA256_CONTEXT ctx;
    Sha256Init(ctx);
    Sha256Update(ctx, kSalt, sizeof(kSalt));
    if (!password.empty())
        Sha256Update(ctx, password.data(), password.size());
    Digest digest {};
    Sha256Final(ctx, digest.bytes);
    return digest;
}

// Runs one showing of the dialog with typed entered and OK or Cancel pressed.
INT_PTR RunOnce(PassWord& dlg, const std::wstring& typed, int nButton)
{
    CDialogScript script({{typed, nButton, {}}});
    const INT_PTR nResult = dlg.DoModal();
    EXPECT_FALSE(script.m_bTimedOut);
    EXPECT_EQ(1, script.m_nShown);
    return nResult;
}

TEST(PassWordDialog, EntriesHashByTheBackupsStringFormat)
{
    const std::vector<uint8_t> ansi1234 {'1', '2', '3', '4'};
    const std::vector<uint8_t> utf16_1234 {'1', 0, '2', 0, '3', 0, '4', 0};
    // U+00E9 U+4E2D: low bytes only for ANSI, both bytes for UTF-16.
    const std::vector<uint8_t> wideLow {0xE9, 0x2D};
    const std::vector<uint8_t> wideUtf16 {0xE9, 0x00, 0x2D, 0x4E};
    struct CASE
    {
        const char* pszWhat;
        uint32_t nFormat;
        std::vector<uint8_t> expectedBytes;
        std::wstring typed;
        int nMatched;
    };
    const CASE cases[] = {
        {"ANSI, right", FMT_ANSI, ansi1234, L"1234", 1},
        {"ANSI, wrong", FMT_ANSI, ansi1234, L"1235", 0},
        {"ANSI entry against the UTF-16 bytes", FMT_ANSI, utf16_1234, L"1234", 0},
        {"UTF-8 hashes like ANSI", FMT_UTF8, ansi1234, L"1234", 1},
        {"UTF-16, right", FMT_UTF16, utf16_1234, L"1234", 1},
        {"UTF-16 entry against the ANSI bytes", FMT_UTF16, ansi1234, L"1234", 0},
        {"empty entry hashes the salt alone", FMT_ANSI, {}, L"", 1},
        {"ANSI keeps low bytes", FMT_ANSI, wideLow, L"\u00E9\u4E2D", 1},
        {"UTF-16 keeps both bytes", FMT_UTF16, wideUtf16, L"\u00E9\u4E2D", 1},
        // No byte form: nothing can match.
        {"UTF-32", FMT_UTF32, ansi1234, L"1234", 0},
        {"unknown format", 7, ansi1234, L"1234", 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        PassWord dlg;
        dlg.SetStringFormat(c.nFormat);
        dlg.SetPasswordDigest(RecorderDigest(c.expectedBytes).bytes);
        EXPECT_EQ(IDOK, RunOnce(dlg, c.typed, IDOK));
        EXPECT_EQ(c.nMatched, dlg.m_bMatched);
    }
}

TEST(PassWordDialog, EachShowingStartsUnmatched)
{
    // A match left from an earlier showing must not answer for a later one:
    // not after Cancel, and not for an entry of a format that cannot be
    // hashed.
    const Digest digest = RecorderDigest({'1', '2', '3', '4'});
    PassWord dlg;
    dlg.SetPasswordDigest(digest.bytes);
    dlg.SetStringFormat(FMT_ANSI);
    ASSERT_EQ(IDOK, RunOnce(dlg, L"1234", IDOK));
    ASSERT_EQ(1, dlg.m_bMatched);

    EXPECT_EQ(IDCANCEL, RunOnce(dlg, L"1234", IDCANCEL));
    EXPECT_EQ(0, dlg.m_bMatched) << "after Cancel";

    ASSERT_EQ(IDOK, RunOnce(dlg, L"1234", IDOK));
    dlg.SetStringFormat(FMT_UTF32);
    EXPECT_EQ(IDOK, RunOnce(dlg, L"1234", IDOK));
    EXPECT_EQ(0, dlg.m_bMatched) << "an entry of a format without bytes";
}

TEST(PassWordDialog, TheEditTakesSixteenCharactersAndStartsEmpty)
{
    // Seventeen typed characters: the seventeenth cannot be typed, so the
    // recorder's digest of the first sixteen matches.
    const std::wstring typed = L"ABCDEFGHIJKLMNOPQ";
    const std::vector<uint8_t> first16(typed.begin(), typed.begin() + 16);
    PassWord dlg;
    dlg.SetStringFormat(FMT_ANSI);
    dlg.SetPasswordDigest(RecorderDigest(first16).bytes);

    UINT nLimit = 0;
    std::wstring shownText = L"unset";
    HWND hFocus = nullptr;
    HWND hEdit = nullptr;
    {
        CDialogScript script({{L"", IDCANCEL,
                               [&](HWND hDlg)
                               {
                                   hEdit = ::GetDlgItem(hDlg, IDC_EDIT_PASSWORD);
                                   nLimit = static_cast<UINT>(::SendMessageW(hEdit, EM_GETLIMITTEXT, 0, 0));
                                   hFocus = ::GetFocus();
                               }}});
        dlg.DoModal();
    }
    EXPECT_EQ(16u, nLimit);
    EXPECT_EQ(hEdit, hFocus);

    // Typed key by key, as the operator would, the limit holds.
    {
        CDialogScript script({{L"", IDOK,
                               [&](HWND hDlg)
                               {
                                   HWND hTyped = ::GetDlgItem(hDlg, IDC_EDIT_PASSWORD);
                                   wchar_t before[32] = {};
                                   ::GetWindowTextW(hTyped, before, 32);
                                   shownText = before;
                                   for (wchar_t ch : typed)
                                       ::SendMessageW(hTyped, WM_CHAR, ch, 0);
                               }}});
        EXPECT_EQ(IDOK, dlg.DoModal());
    }
    EXPECT_EQ(L"", shownText) << "a new showing starts with an empty edit";
    EXPECT_EQ(1, dlg.m_bMatched);
}

TEST(PassWordDialog, BlackBackgroundWithWhiteText)
{
    PassWord dlg;
    COLORREF background = CLR_INVALID;
    COLORREF text = CLR_INVALID;
    CDialogScript script({{L"", IDCANCEL,
                           [&](HWND hDlg)
                           {
                               HWND hEdit = ::GetDlgItem(hDlg, IDC_EDIT_PASSWORD);
                               HDC hDC = ::GetDC(hEdit);
                               ::SendMessageW(hDlg, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(hDC),
                                              reinterpret_cast<LPARAM>(hEdit));
                               background = ::GetBkColor(hDC);
                               text = ::GetTextColor(hDC);
                               ::ReleaseDC(hEdit, hDC);
                           }}});
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(RGB(0, 0, 0), background);
    EXPECT_EQ(RGB(255, 255, 255), text);
}

} // namespace
