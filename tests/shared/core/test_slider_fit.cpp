// The slider arithmetic a caller-sized slider adds: the thumb's place within
// a channel bitmap of another width, the stretched channel's two parts, the
// maximum of 0 that stands for 1, and tracks too short for the thumb.
#include "shared/core/slider_math.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace slider_math;

namespace
{

bool SameRect(const SliderRect& a, const SliderRect& b)
{
    return a.x == b.x && a.y == b.y && a.cx == b.cx && a.cy == b.cy;
}

TEST(SliderFit, TheThumbPlaceScalesFromTheControlToTheBitmap)
{
    // A 400-pixel control over a 40-pixel channel bitmap, no margins or thumb.
    const SliderRange range {0, 100};
    const SliderAxis control {0, 0, 0, 400};
    const SliderAxis bitmap {0, 0, 0, 40};
    struct Case
    {
        uint64_t nPos;
        int64_t nControl;
        int64_t nBitmap;
    };
    const Case cases[] = {{0, 0, 0}, {50, 200, 20}, {100, 400, 40}, {25, 100, 10}, {99, 396, 39}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.nControl, PosToPixel(c.nPos, range, control)) << c.nPos;
        EXPECT_EQ(c.nBitmap, PosToPixel(c.nPos, range, bitmap)) << c.nPos;
    }
    // With a thumb and margins both scales keep them: 2 + 4 .. 40 - 2 - 4.
    EXPECT_EQ(6, PosToPixel(0, range, {2, 2, 9, 40}));
    EXPECT_EQ(33, PosToPixel(100, range, {2, 2, 9, 40}));
}

TEST(SliderFit, TheStretchedChannelSplitsAtTheThumbInBothScales)
{
    // Middle of the range: the active part covers the control from 0 to its
    // middle, taken from the bitmap from 0 to the bitmap's middle.
    const ChannelSplit split = SplitChannel(200, 20, 400, 13, 40, 13, false);
    EXPECT_TRUE(SameRect({0, 0, 20, 13}, split.active.src));
    EXPECT_TRUE(SameRect({0, 0, 200, 13}, split.active.dst));
    EXPECT_TRUE(SameRect({20, 0, 20, 13}, split.rest.src));
    EXPECT_TRUE(SameRect({200, 0, 200, 13}, split.rest.dst));

    const ChannelSplit vertical = SplitChannel(30, 3, 13, 60, 13, 6, true);
    EXPECT_TRUE(SameRect({0, 0, 13, 3}, vertical.active.src));
    EXPECT_TRUE(SameRect({0, 30, 13, 30}, vertical.rest.dst));

    // Places outside the control or bitmap are kept in, so no part is
    // negative.
    struct Case
    {
        int64_t nPixel;
        int64_t nBitmapPixel;
    };
    const Case outside[] = {{-50, -5}, {900, 90}, {-1, 41}};
    for (const Case& c : outside)
    {
        const ChannelSplit s = SplitChannel(c.nPixel, c.nBitmapPixel, 400, 13, 40, 13, false);
        for (const SliderRect* r : {&s.active.src, &s.active.dst, &s.rest.src, &s.rest.dst})
        {
            EXPECT_GE(r->cx, 0) << c.nPixel;
            EXPECT_GE(r->x, 0) << c.nPixel;
        }
        EXPECT_EQ(400, s.active.dst.cx + s.rest.dst.cx);
        EXPECT_EQ(40, s.active.src.cx + s.rest.src.cx);
    }
}

TEST(SliderFit, AMaximumOfZeroStandsForOne)
{
    EXPECT_EQ(1u, NonZeroMax(0));
    EXPECT_EQ(1u, NonZeroMax(1));
    EXPECT_EQ(UINT64_C(0x200000000), NonZeroMax(UINT64_C(0x200000000)));
}

// Mapped naively, an empty range divides by zero and a track shorter than the
// thumb puts the thumb outside the control.
TEST(SliderFit, DegenerateGeometryKeepsTheThumbInTheControl)
{
    struct Case
    {
        const char* pszName;
        SliderRange range;
        SliderAxis axis;
    };
    const Case cases[] = {
        {"empty range", {5, 5}, {0, 0, 20, 100}},
        {"zero-width track", {0, 100}, {0, 0, 20, 20}},
        {"thumb wider than the control", {0, 100}, {0, 0, 30, 20}},
        {"margins wider than the control", {0, 100}, {30, 30, 4, 40}},
        {"near margin past the control", {0, 100}, {50, 0, 4, 40}},
        {"far margin past the control", {0, 100}, {0, 60, 4, 40}},
        {"zero-width control", {0, 100}, {0, 0, 9, 0}},
        {"empty range and no room", {7, 7}, {0, 0, 50, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        for (uint64_t nPos : {uint64_t {0}, uint64_t {5}, uint64_t {50}, uint64_t {100}, UINT64_MAX})
        {
            const int64_t nPixel = ThumbCentre(PosToPixel(nPos, c.range, c.axis), c.axis);
            EXPECT_GE(nPixel, 0);
            EXPECT_LE(nPixel, c.axis.nControlSize);
            const uint64_t nBack = PixelToPos(nPixel, c.range, c.axis);
            EXPECT_GE(nBack, c.range.nMin);
        }
        for (int64_t nMouse : {int64_t {-1000}, int64_t {0}, int64_t {10}, int64_t {1000}})
        {
            const int64_t nDrag = ThumbCentre(DragPixel(nMouse, 0, c.axis, false), c.axis);
            EXPECT_GE(nDrag, 0);
            EXPECT_LE(nDrag, c.axis.nControlSize);
        }
    }
    // A wide thumb sits at the middle of its 20-pixel control.
    EXPECT_EQ(10, ThumbCentre(PosToPixel(100, {0, 100}, {0, 0, 30, 20}), {0, 0, 30, 20}));
    // Ordinary geometry is left alone.
    EXPECT_EQ(90, ThumbCentre(90, {0, 0, 20, 100}));
}

} // namespace
