// The main window on the test display: a start-up whose panels
// cannot be made ends with a message instead of running without them, and a
// still capture writes the screen's picture as an upright 24-bit BMP file.
// Linked with the main window's template alone (no panel templates).
#include "tessaly_hd/ui/tessaly_dlg.h"
#include "tests/support/bmp_file.h"
#include "tests/support/output_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

TEST(TessalyDlg, MissingPanelsEndTheDialogWithAMessage)
{
    COutputCapture capture;
    capture.AnswerBoxes({IDOK});
    CTessalyDlg dlg;
    // A main window left running without its panels would never end: the
    // guard closes it after a generous while, and the test fails on the
    // missing message.
    std::atomic<bool> bDone {false};
    std::thread guard(
        [&]
        {
            for (int i = 0; i < 300 && !bDone.load(); ++i)
                ::Sleep(100);
            if (!bDone.load())
                ::PostMessageW(::FindWindowW(nullptr, HD_MAIN_WINDOW_TITLE), WM_CLOSE, 0, 0);
        });
    const INT_PTR nResult = dlg.DoModal();
    bDone.store(true);
    guard.join();
    EXPECT_EQ(IDCANCEL, nResult);
    const std::vector<std::wstring> boxes = capture.Boxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(HD_PANEL_CREATE_FAIL_TEXT, boxes[0]);
    EXPECT_EQ(nullptr, dlg.GetBackupInfo());
}

// A window painting a known picture: red above, blue below, a green strip
// down its left edge.
class CPictureWnd : public CWnd
{
public:
    static constexpr COLORREF kTop = RGB(255, 0, 0);
    static constexpr COLORREF kBottom = RGB(0, 0, 255);
    static constexpr COLORREF kLeft = RGB(0, 255, 0);
    static constexpr int kStrip = 10;

protected:
    afx_msg void OnPaint()
    {
        PAINTSTRUCT ps {};
        HDC hdc = ::BeginPaint(GetSafeHwnd(), &ps);
        RECT rc {};
        GetClientRect(&rc);
        Fill(hdc, RECT {0, 0, rc.right, rc.bottom / 2}, kTop);
        Fill(hdc, RECT {0, rc.bottom / 2, rc.right, rc.bottom}, kBottom);
        Fill(hdc, RECT {0, 0, kStrip, rc.bottom}, kLeft);
        ::EndPaint(GetSafeHwnd(), &ps);
    }
    DECLARE_MESSAGE_MAP()

private:
    static void Fill(HDC hdc, const RECT& rc, COLORREF colour)
    {
        HBRUSH hBrush = ::CreateSolidBrush(colour);
        ::FillRect(hdc, &rc, hBrush);
        ::DeleteObject(hBrush);
    }
};

BEGIN_MESSAGE_MAP(CPictureWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void PumpPending()
{
    MSG msg {};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

using test_bmp::BmpPixel;
using test_bmp::TempPath;
using test_bmp::U16At;
using test_bmp::U32At;

// Points the user's Documents folder somewhere else for a test, through the
// registry value the shell reads it from, and puts it back afterwards. The
// window tests run one at a time, so no other program of the prefix looks.
class CDocumentsRedirect
{
public:
    explicit CDocumentsRedirect(const std::wstring& folder)
    {
        for (int i = 0; i < 2; ++i)
        {
            Value& v = m_values[i];
            v.bHad = ReadValue(kKeys[i], v.dwType, v.data);
        }
        const DWORD nBytes = static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t));
        m_bSet = ::RegSetKeyValueW(HKEY_CURRENT_USER, kKeys[0], L"Personal", REG_EXPAND_SZ, folder.c_str(), nBytes) ==
                 ERROR_SUCCESS;
    }
    ~CDocumentsRedirect()
    {
        for (int i = 0; i < 2; ++i)
        {
            const Value& v = m_values[i];
            if (v.bHad)
                ::RegSetKeyValueW(HKEY_CURRENT_USER, kKeys[i], L"Personal", v.dwType, v.data.data(),
                                  static_cast<DWORD>(v.data.size()));
        }
    }
    bool IsSet() const { return m_bSet; }

private:
    struct Value
    {
        bool bHad = false;
        DWORD dwType = 0;
        std::vector<uint8_t> data;
    };
    static bool ReadValue(const wchar_t* pszKey, DWORD& dwType, std::vector<uint8_t>& data)
    {
        DWORD nBytes = 0;
        if (::RegGetValueW(HKEY_CURRENT_USER, pszKey, L"Personal", RRF_RT_ANY | RRF_NOEXPAND, &dwType, nullptr,
                           &nBytes) != ERROR_SUCCESS)
            return false;
        data.resize(nBytes);
        return ::RegGetValueW(HKEY_CURRENT_USER, pszKey, L"Personal", RRF_RT_ANY | RRF_NOEXPAND, &dwType, data.data(),
                              &nBytes) == ERROR_SUCCESS;
    }
    static constexpr const wchar_t* kKeys[2] = {
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
    };
    Value m_values[2];
    bool m_bSet = false;
};

TEST(TessalyDlg, AMissingDocumentsFolderIsMadeWithTheFoldersUnderIt)
{
    // A folder of this run's own: Wine makes a missing Documents folder as a
    // link to the user's home, which it cannot remove again, so each run
    // leaves one link in the prefix's temporary folder.
    const std::wstring home = test_bmp::TempPath(
        (L"hd_documents_" + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(::GetTickCount64()))
            .c_str());
    const std::wstring documents = home + L"\\Documents";
    ASSERT_TRUE(::CreateDirectoryW(home.c_str(), nullptr));
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(documents.c_str()));
    {
        CDocumentsRedirect redirect(documents);
        ASSERT_TRUE(redirect.IsSet());
        wchar_t szFolder[HD_MAX_PATH_CHARS] = {};
        EXPECT_TRUE(CTessalyDlg::MakeDocumentsFolder(szFolder, HD_MAX_PATH_CHARS, L"CMS|Mpg"));
        EXPECT_EQ(documents + L"\\CMS\\Mpg", std::wstring(szFolder));
    }
    const DWORD dwMade = ::GetFileAttributesW((documents + L"\\CMS\\Mpg").c_str());
    EXPECT_TRUE(dwMade != INVALID_FILE_ATTRIBUTES && (dwMade & FILE_ATTRIBUTE_DIRECTORY));
    // A real folder (not a link) goes again with what was made in it.
    if (!(::GetFileAttributesW(documents.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT))
    {
        for (const wchar_t* pszSub : {L"\\CMS\\Mpg", L"\\CMS", L""})
            ::RemoveDirectoryW((documents + pszSub).c_str());
        ::RemoveDirectoryW(home.c_str());
    }
}

TEST(TessalyDlg, CaptureWritesTheScreenAsAnUprightBmp)
{
    // As wide as the picture area of the 1280 x 720 window: rows of 3234
    // bytes padded to 3236.
    constexpr int kWidth = 1078;
    constexpr int kHeight = 40;
    CPictureWnd picture;
    ASSERT_TRUE(picture.CreateEx(WS_EX_TOPMOST, nullptr, L"picture", WS_POPUP | WS_VISIBLE, 50, 60, kWidth, kHeight,
                                 nullptr, nullptr));
    picture.UpdateWindow();
    PumpPending();
    RECT rcScreen {};
    picture.GetWindowRect(&rcScreen);

    const std::wstring path = TempPath(L"hd_capture_test.bmp");
    ::DeleteFileW(path.c_str());
    ASSERT_TRUE(CTessalyDlg::CaptureToFile(path.c_str(), rcScreen));
    picture.DestroyWindow();

    const std::vector<uint8_t> d = test_bmp::ReadWholeFile(path);
    const uint32_t nStride = 3236;
    ASSERT_EQ(54u + nStride * kHeight, d.size());
    EXPECT_EQ('B', d[0]);
    EXPECT_EQ('M', d[1]);
    EXPECT_EQ(d.size(), U32At(d, 2));
    EXPECT_EQ(0u, U32At(d, 6));
    EXPECT_EQ(54u, U32At(d, 10));
    EXPECT_EQ(40u, U32At(d, 14));
    EXPECT_EQ(static_cast<uint32_t>(kWidth), U32At(d, 18));
    EXPECT_EQ(static_cast<uint32_t>(kHeight), U32At(d, 22)); // positive: bottom row first
    EXPECT_EQ(1, U16At(d, 26));
    EXPECT_EQ(24, U16At(d, 28));
    EXPECT_EQ(0u, U32At(d, 30));
    EXPECT_EQ(nStride * kHeight, U32At(d, 34));
    for (size_t i = 38; i < 54; ++i)
        EXPECT_EQ(0, d[i]) << i;

    // The first stored row is the picture's bottom.
    EXPECT_EQ(CPictureWnd::kTop, BmpPixel(d, kWidth / 2, 2));
    EXPECT_EQ(CPictureWnd::kBottom, BmpPixel(d, kWidth / 2, kHeight - 3));
    EXPECT_EQ(CPictureWnd::kLeft, BmpPixel(d, 2, kHeight / 2));
    EXPECT_EQ(CPictureWnd::kTop, BmpPixel(d, kWidth - 1, 0));
    ::DeleteFileW(path.c_str());
}

TEST(TessalyDlg, CaptureOfNothingOrToNowhereWritesNothing)
{
    const std::wstring path = TempPath(L"hd_capture_empty.bmp");
    ::DeleteFileW(path.c_str());
    EXPECT_FALSE(CTessalyDlg::CaptureToFile(path.c_str(), RECT {10, 10, 10, 50}));
    EXPECT_FALSE(CTessalyDlg::CaptureToFile(L"", RECT {0, 0, 20, 20}));
    EXPECT_FALSE(CTessalyDlg::CaptureToFile(L"Z:\\no such folder\\x\\capture.bmp", RECT {0, 0, 20, 20}));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(path.c_str()));
}

} // namespace
