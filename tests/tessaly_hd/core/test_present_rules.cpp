// The presenter's and the tile's arithmetic: colour conversion, back-buffer
// size, upload limits, target rectangles, wheel zoom and pan.
#include "tessaly_hd/core/present_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace
{

// Formats a rectangle so one EXPECT_EQ compares all four sides and prints them on failure; each
// side is cast to int to match %d.
std::string Text(const TILE_RECT& r)
{
    // 64 bytes is ample: four ints of at most 11 characters each plus 8 characters of brackets and
    // separators need 53 bytes with the terminator.
    char text[64];
    std::snprintf(text, sizeof(text), "(%d, %d, %d, %d)", static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right), static_cast<int>(r.bottom));
    return text;
}

TEST(PresentRules, RgbToYuvTruncatesTowardZeroAndKeepsAlpha)
{
    struct Case
    {
        uint32_t argb;
        uint32_t ayuv;
    };
    // The alpha byte passes straight from argb into ayuv, as the 0x80 and 0x00 cases show.
    const Case cases[] = {
        {0xff101010, 0xff108080},                           // the frame colour: Y 16, U 128, V 128
        {0xffffffff, 0xffff8080}, {0xff000000, 0xff018080}, // -15.5 truncates to -15, not -16
        {0xffff0000, 0xff4d5502},                           // V overflows 255 and keeps its low 8 bits
        {0xff0000ff, 0xff1d026c}, {0x80101010, 0x80108080}, {0x00ebebeb, 0x00eb8080},
    };
    // Printed in hex so a mismatch reads as packed channel bytes.
    for (const Case& c : cases)
        EXPECT_EQ(c.ayuv, RgbToYuv(c.argb)) << std::hex << "argb 0x" << c.argb;
}

TEST(PresentRules, BackBufferTakesTheWidestAndTallestMonitorWithAMinimum)
{
    struct Case
    {
        const char* name;
        TILE_RECT monitors[3];
        size_t count;
        int width;
        int height;
    };
    // The 728 x 970 minimum applies to each side on its own: "wide but short" keeps 2560 but is
    // raised to 970. Width and height can come from different monitors, so the
    // portrait-beside-landscape case gives 1920 x 1280 rather than the 2720-wide union.
    const Case cases[] = {
        {"no adapter", {}, 0, 728, 970},
        {"one small monitor", {{0, 0, 640, 480}}, 1, 728, 970},
        {"full HD beside 1280x1024", {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}}, 2, 1920, 1080},
        {"portrait beside landscape", {{-800, 0, 0, 1280}, {0, 0, 1920, 1080}}, 2, 1920, 1280},
        {"wide but short", {{0, 0, 2560, 900}}, 1, 2560, 970},
    };
    for (const Case& c : cases)
    {
        // Both start at 0, so a call that left them unset would fail every case, since each
        // expects a nonzero size.
        int width = 0;
        int height = 0;
        BackBufferSize(c.monitors, c.count, width, height);
        EXPECT_EQ(c.width, width) << c.name;
        EXPECT_EQ(c.height, height) << c.name;
    }
}

TEST(PresentRules, UploadSurfaceIsNeverSmallerThanTheLargestPicture)
{
    // The side is the larger of the requested size and the maximum picture side, so zero and
    // negative requests fall back to the maximum and 2560 is kept.
    EXPECT_EQ(1920, UploadSurfaceSide(0, MAX_PICTURE_WIDTH));
    EXPECT_EQ(1080, UploadSurfaceSide(-5, MAX_PICTURE_HEIGHT));
    EXPECT_EQ(1920, UploadSurfaceSide(704, MAX_PICTURE_WIDTH));
    EXPECT_EQ(1080, UploadSurfaceSide(576, MAX_PICTURE_HEIGHT));
    EXPECT_EQ(2560, UploadSurfaceSide(2560, MAX_PICTURE_WIDTH));
}

TEST(PresentRules, UploadFitsOnlyPicturesInsideTheSurfaceWithAllTheirBytes)
{
    struct Case
    {
        int width;
        int height;
        uint32_t size;
        bool fits;
    };
    // The surface here is 1920 x 1080. The byte count is checked against rows padded to 32 pixels:
    // 700 pads to 704, giving 1408 bytes a row and 811008 for 576 rows. Sides of zero or below
    // never fit.
    const Case cases[] = {
        {1920, 1080, 1920 * 2 * 1080, true},
        {704, 576, 704 * 2 * 576, true},
        {700, 576, 704 * 2 * 576, true},      // rows padded to 32 pixels: more bytes than rows
        {1921, 1080, 1921 * 2 * 1080, false}, // wider than the surface
        {1920, 1081, 1920 * 2 * 1081, false}, // taller than the surface
        {704, 576, 704 * 2 * 576 - 1, false}, // fewer bytes than its rows
        {704, 576, 16, false},
        {0, 576, 704 * 2 * 576, false},
        {704, -1, 704 * 2 * 576, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fits, UploadFits(c.width, c.height, c.size, 1920, 1080))
            << c.width << "x" << c.height << " in " << c.size << " bytes";
}

TEST(PresentRules, TargetAndPresentRectanglesStayInsideTheBackBuffer)
{
    struct Case
    {
        int cw;
        int ch;
        TILE_RECT target;
        TILE_RECT present;
    };
    // The target is the client area inset by one pixel and clipped to the 1920 x 1080 back buffer,
    // while the present rectangle is the client area clipped the same way. A 2 x 2 client leaves
    // no room, so its target is all zeros.
    const Case cases[] = {
        {640, 360, {1, 1, 639, 359}, {0, 0, 640, 360}},
        {2, 2, {0, 0, 0, 0}, {0, 0, 2, 2}}, // no room inside the frame
        {0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {2000, 1200, {1, 1, 1920, 1080}, {0, 0, 1920, 1080}},
        {1922, 500, {1, 1, 1920, 499}, {0, 0, 1920, 500}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(c.target), Text(TargetRect(c.cw, c.ch, 1920, 1080))) << c.cw << "x" << c.ch;
        EXPECT_EQ(Text(c.present), Text(PresentRect(c.cw, c.ch, 1920, 1080))) << c.cw << "x" << c.ch;
    }
}

TEST(PresentRules, ZoomRectMovesTheSideUnderTheCursorLeast)
{
    struct Case
    {
        const char* name;
        TILE_RECT source;
        int16_t delta;
        int px;
        int py;
        int tw;
        int th;
        TILE_RECT expected;
    };
    // One notch in shrinks 1920 x 1080 to 1876 x 1055. With the cursor in the middle, 22/22 and
    // 12/13 of that loss comes off the sides, while a corner cursor keeps its own corner fixed.
    // Zooming out afterwards does not return to the start: it gives 2..1918. An unset or empty
    // source, or a tile without area, is returned unchanged.
    const Case cases[] = {
        {"in, cursor in the middle", {0, 0, 1920, 1080}, 120, 320, 180, 640, 360, {22, 12, 1898, 1067}},
        {"out again, middle", {22, 12, 1898, 1067}, -120, 320, 180, 640, 360, {2, 0, 1918, 1078}},
        {"in, top-left corner", {0, 0, 1920, 1080}, 120, 0, 0, 640, 360, {0, 0, 1876, 1055}},
        {"in, bottom-right corner", {0, 0, 1920, 1080}, 120, 640, 360, 640, 360, {44, 24, 1920, 1080}},
        {"delta 0 zooms in", {0, 0, 1920, 1080}, 0, 320, 180, 640, 360, {22, 12, 1898, 1067}},
        {"unset source", {-1, -1, -1, -1}, 120, 320, 180, 640, 360, {-1, -1, -1, -1}},
        {"empty source", {100, 100, 100, 300}, 120, 320, 180, 640, 360, {100, 100, 100, 300}},
        {"empty tile", {0, 0, 1920, 1080}, 120, 0, 0, 0, 0, {0, 0, 1920, 1080}},
        {"tile without height", {0, 0, 1920, 1080}, 120, 5, 0, 640, 0, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.expected), Text(ZoomRect(c.source, c.delta, c.px, c.py, c.tw, c.th))) << c.name;
}

TEST(PresentRules, PanStopsTheViewAtThePictureEdges)
{
    const TILE_RECT picture {0, 0, 1920, 1080};
    struct Case
    {
        const char* name;
        TILE_RECT source;
        int dx;
        int dy;
        TILE_RECT expected;
    };
    // An overshoot moves the whole view back without changing its size: 10 - 50 would put the left
    // side at -40, so the view lands at 0..1000.
    const Case cases[] = {
        {"inside", {100, 100, 1100, 600}, 10, -20, {110, 80, 1110, 580}},
        {"past the left", {10, 100, 1010, 600}, -50, 0, {0, 100, 1000, 600}},
        {"past the right", {900, 100, 1900, 600}, 50, 0, {920, 100, 1920, 600}},
        {"past the top", {100, 5, 1100, 505}, 0, -30, {100, 0, 1100, 500}},
        {"past the bottom", {100, 570, 1100, 1070}, 0, 40, {100, 580, 1100, 1080}},
        {"past two edges", {5, 5, 505, 505}, -100, -100, {0, 0, 500, 500}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.expected), Text(PanRect(c.source, c.dx, c.dy, picture))) << c.name;
}

} // namespace
