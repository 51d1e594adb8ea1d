// The export's canvas shown in its preview, read back from the preview
// window: the picture lands the right way up and round, smoothed as a
// halftone stretch smooths it (fine stripes become grey, not a coarser
// pattern of black and white), at the dialog's preview size and others.
#include "orvend_viewer/avi_export/export_canvas.h"

#include "tests/orvend_viewer/ui/dialog_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using dialog_test::PixelOf;
using dialog_test::PumpMessages;

// Left half: vertical stripes one pixel wide, black and white. Right half:
// red over its top quarter, blue below.
constexpr COLORREF kRed = RGB(220, 30, 20);
constexpr COLORREF kBlue = RGB(20, 40, 200);

std::vector<uint8_t> MakeTestPicture(int nWidth, int nHeight)
{
    std::vector<uint8_t> vPixels(static_cast<size_t>(nWidth) * nHeight * 4);
    for (int y = 0; y < nHeight; ++y) {
        for (int x = 0; x < nWidth; ++x) {
            uint8_t* p = &vPixels[(static_cast<size_t>(y) * nWidth + x) * 4];
            COLORREF clr;
            if (x < nWidth / 2)
                clr = (x & 1) ? RGB(255, 255, 255) : RGB(0, 0, 0);
            else
                clr = y < nHeight / 4 ? kRed : kBlue;
            p[0] = GetBValue(clr);
            p[1] = GetGValue(clr);
            p[2] = GetRValue(clr);
            p[3] = 0;
        }
    }
    return vPixels;
}

bool Near(COLORREF a, COLORREF b, int nTolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= nTolerance && std::abs(GetGValue(a) - GetGValue(b)) <= nTolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= nTolerance;
}

std::string Text(COLORREF clr)
{
    return "RGB(" + std::to_string(GetRValue(clr)) + ", " + std::to_string(GetGValue(clr)) + ", " +
           std::to_string(GetBValue(clr)) + ")";
}

struct PREVIEW_CASE
{
    const char* pszName;
    EXPORT_SIZE canvas;
    EXPORT_SIZE preview;  // the preview window's client size
    bool bStripesGrey;    // reduced: the stripes average out to grey
};

class ExportPreviewTest : public testing::TestWithParam<PREVIEW_CASE> {};

const PREVIEW_CASE kPreviewCases[] = {
    // The dialog's preview showing a camera's 704x576 canvas.
    {"reduced", {704, 576}, {452, 276}, true},
    // A small camera picture shown larger.
    {"enlarged", {352, 288}, {452, 276}, false},
    {"same_size", {452, 276}, {452, 276}, false},
};

TEST_P(ExportPreviewTest, ShowsTheCanvasTheRightWayRoundAndSmoothed)
{
    const PREVIEW_CASE& c = GetParam();
    const HWND hPreview = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, c.preview.nWidth,
                                            c.preview.nHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hPreview);
    // The window's own first painting comes before the preview's.
    PumpMessages();
    {
        CExportCanvas canvas(hPreview, c.canvas);
        ASSERT_TRUE(canvas.IsReady());
        std::vector<uint8_t> vPixels = MakeTestPicture(c.canvas.nWidth, c.canvas.nHeight);
        PICTURE_INFO picture {};
        InitPictureInfo(picture);
        picture.pPixels = vPixels.data();
        picture.nWidth = c.canvas.nWidth;
        picture.nHeight = c.canvas.nHeight;
        // The decoders' rows come top row first: read so, as the export does.
        const EXPORT_CANVAS layout {true, c.canvas, true, false, c.canvas};
        canvas.Draw(picture, layout);
        canvas.ShowPreview(layout.preview);

        const int w = c.preview.nWidth;
        const int h = c.preview.nHeight;
        const struct {
            int x;
            int y;
            COLORREF clr;
        } kSolid[] = {
            {w * 3 / 4, h / 8, kRed},
            {w - 3, 2, kRed},
            {w * 3 / 4, h * 3 / 4, kBlue},
            {w - 3, h - 3, kBlue},
        };
        for (const auto& point : kSolid) {
            const COLORREF clr = PixelOf(hPreview, point.x, point.y);
            EXPECT_TRUE(Near(clr, point.clr, 6)) << "at " << point.x << "," << point.y << ": " << Text(clr);
        }
        if (c.bStripesGrey) {
            for (int y = h / 4; y < h * 3 / 4; y += h / 8) {
                for (int x = w / 8; x < w * 3 / 8; x += 7) {
                    const COLORREF clr = PixelOf(hPreview, x, y);
                    EXPECT_TRUE(Near(clr, RGB(128, 128, 128), 40)) << "at " << x << "," << y << ": " << Text(clr);
                }
            }
        }
    }
    ::DestroyWindow(hPreview);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ExportPreviewTest, testing::ValuesIn(kPreviewCases),
                         [](const testing::TestParamInfo<PREVIEW_CASE>& param) { return std::string(param.param.pszName); });

}  // namespace
