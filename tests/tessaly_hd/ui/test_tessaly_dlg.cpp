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

namespace {

TEST(TessalyDlg, MissingPanelsEndTheDialogWithAMessage)
{
    COutputCapture capture;
    capture.AnswerBoxes({IDOK});
    CTessalyDlg dlg;
    // A main window left running without its panels would never end: the
    // guard closes it after a generous while, and the test fails on the
    // missing message.
    std::atomic<bool> bDone {false};
    std::thread guard([&] {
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
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

using test_bmp::BmpPixel;
using test_bmp::TempPath;
using test_bmp::U16At;
using test_bmp::U32At;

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
    EXPECT_EQ(static_cast<uint32_t>(kHeight), U32At(d, 22));  // positive: bottom row first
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
