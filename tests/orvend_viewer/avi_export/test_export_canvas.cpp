// The export's canvas, read back from the bitmap the writer reads: a picture
// lands on all of it the right way up, read top-down or as delivered as the
// device type says, copied as it is when the sizes agree. And the canvas
// shown in its preview, read back from the preview window: the right way up
// and round, smoothed as a halftone stretch smooths it (fine stripes become
// grey, not a coarser pattern of black and white), at the dialog's preview
// size and others.
#include "orvend_viewer/avi_export/export_canvas.h"

#include "tests/orvend_viewer/ui/dialog_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using dialog_test::PixelOf;
using dialog_test::PumpMessages;

// Left half: vertical stripes one pixel wide, black and white. Right half:
// red over its top quarter, blue below.
constexpr COLORREF kRed = RGB(220, 30, 20);
constexpr COLORREF kBlue = RGB(20, 40, 200);

std::vector<uint8_t> MakeTestPicture(int nWidth, int nHeight)
{
    std::vector<uint8_t> vPixels(static_cast<size_t>(nWidth) * nHeight * 4);
    for (int y = 0; y < nHeight; ++y)
    {
        for (int x = 0; x < nWidth; ++x)
        {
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

// The canvas's pixels, top row first, as COLORREFs.
std::vector<COLORREF> ReadCanvas(HBITMAP hCanvas, const EXPORT_SIZE& size)
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size.nWidth;
    info.bmiHeader.biHeight = -size.nHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint8_t> vBgrx(static_cast<size_t>(size.nWidth) * size.nHeight * 4);
    const HDC hDC = ::CreateCompatibleDC(nullptr);
    const int nRows =
        ::GetDIBits(hDC, hCanvas, 0, static_cast<UINT>(size.nHeight), vBgrx.data(), &info, DIB_RGB_COLORS);
    ::DeleteDC(hDC);
    std::vector<COLORREF> vPixels;
    if (nRows != size.nHeight)
        return vPixels;
    for (size_t i = 0; i < vBgrx.size(); i += 4)
        vPixels.push_back(RGB(vBgrx[i + 2], vBgrx[i + 1], vBgrx[i]));
    return vPixels;
}

struct DRAW_CASE
{
    const char* pszName;
    EXPORT_SIZE picture;
    EXPORT_SIZE canvas;
    bool bRowsReversed; // the picture's rows read top-down (its first row on top)
};

class ExportDrawTest : public testing::TestWithParam<DRAW_CASE>
{
};

const DRAW_CASE kDrawCases[] = {
    // A recorder's 704x576 picture on its 720x480 canvas, both ways of
    // reading the rows; a camera's canvas of the picture's own size.
    {"stretched_top_down", {704, 576}, {720, 480}, true},
    {"stretched_as_delivered", {704, 576}, {720, 480}, false},
    {"same_size", {704, 576}, {704, 576}, true},
};

TEST_P(ExportDrawTest, PictureCoversTheCanvasTheRightWayUp)
{
    const DRAW_CASE& c = GetParam();
    const HWND hPreview =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hPreview);
    {
        CExportCanvas canvas(hPreview, c.canvas);
        ASSERT_TRUE(canvas.IsReady());
        std::vector<uint8_t> vPixels = MakeTestPicture(c.picture.nWidth, c.picture.nHeight);
        if (!c.bRowsReversed)
        {
            // Delivered bottom row first: the same picture stored upside down.
            const size_t nRow = static_cast<size_t>(c.picture.nWidth) * 4;
            for (int y = 0; y < c.picture.nHeight / 2; ++y)
                std::swap_ranges(vPixels.begin() + static_cast<ptrdiff_t>(y * nRow),
                                 vPixels.begin() + static_cast<ptrdiff_t>((y + 1) * nRow),
                                 vPixels.begin() + static_cast<ptrdiff_t>((c.picture.nHeight - 1 - y) * nRow));
        }
        PICTURE_INFO picture {};
        InitPictureInfo(picture);
        picture.pPixels = vPixels.data();
        picture.nWidth = c.picture.nWidth;
        picture.nHeight = c.picture.nHeight;
        canvas.Draw(picture, EXPORT_CANVAS {true, c.canvas, c.bRowsReversed, false, c.canvas});

        const std::vector<COLORREF> vCanvas = ReadCanvas(canvas.Bitmap(), c.canvas);
        ASSERT_EQ(static_cast<size_t>(c.canvas.nWidth) * c.canvas.nHeight, vCanvas.size());
        const int w = c.canvas.nWidth;
        const int h = c.canvas.nHeight;
        const auto at = [&](int x, int y) { return vCanvas[static_cast<size_t>(y) * w + x]; };
        const struct
        {
            int x;
            int y;
            COLORREF clr;
        } kSolid[] = {
            {w * 3 / 4, h / 8, kRed},
            {w - 1, 0, kRed},
            {w * 3 / 4, h * 3 / 4, kBlue},
            {w - 1, h - 1, kBlue},
        };
        for (const auto& point : kSolid)
            EXPECT_TRUE(Near(at(point.x, point.y), point.clr, 6))
                << "at " << point.x << "," << point.y << ": " << Text(at(point.x, point.y));
        if (c.picture.nWidth == w && c.picture.nHeight == h)
        {
            // The same size: every stripe as it was.
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ((x & 1) ? RGB(255, 255, 255) : RGB(0, 0, 0), at(x, h / 2)) << "at " << x;
        }
    }
    ::DestroyWindow(hPreview);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ExportDrawTest, testing::ValuesIn(kDrawCases),
                         [](const testing::TestParamInfo<DRAW_CASE>& param)
                         { return std::string(param.param.pszName); });

struct PREVIEW_CASE
{
    const char* pszName;
    EXPORT_SIZE canvas;
    EXPORT_SIZE preview; // the preview window's client size
    bool bStripesGrey;   // reduced: the stripes average out to grey
};

class ExportPreviewTest : public testing::TestWithParam<PREVIEW_CASE>
{
};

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
        const struct
        {
            int x;
            int y;
            COLORREF clr;
        } kSolid[] = {
            {w * 3 / 4, h / 8, kRed},
            {w - 3, 2, kRed},
            {w * 3 / 4, h * 3 / 4, kBlue},
            {w - 3, h - 3, kBlue},
        };
        for (const auto& point : kSolid)
        {
            const COLORREF clr = PixelOf(hPreview, point.x, point.y);
            EXPECT_TRUE(Near(clr, point.clr, 6)) << "at " << point.x << "," << point.y << ": " << Text(clr);
        }
        if (c.bStripesGrey)
        {
            for (int y = h / 4; y < h * 3 / 4; y += h / 8)
            {
                for (int x = w / 8; x < w * 3 / 8; x += 7)
                {
                    const COLORREF clr = PixelOf(hPreview, x, y);
                    EXPECT_TRUE(Near(clr, RGB(128, 128, 128), 40)) << "at " << x << "," << y << ": " << Text(clr);
                }
            }
        }
    }
    ::DestroyWindow(hPreview);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ExportPreviewTest, testing::ValuesIn(kPreviewCases),
                         [](const testing::TestParamInfo<PREVIEW_CASE>& param)
                         { return std::string(param.param.pszName); });

} // namespace
