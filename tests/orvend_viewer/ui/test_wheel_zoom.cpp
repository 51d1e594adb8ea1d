// The wheel zoom of the channel shown alone: the levels, the source
// rectangle around the cursor, and the cursor outside or the window empty.
#include "orvend_viewer/ui/wheel_zoom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

const UI_RECT kPicture {0, 0, 704, 480};

WHEEL_ZOOM_INPUT Input(int nLevel, int32_t nDelta, int32_t x, int32_t y)
{
    WHEEL_ZOOM_INPUT input {};
    input.nLevel = nLevel;
    input.nDelta = nDelta;
    input.rcZoom = kPicture;
    input.rcPicture = kPicture;
    input.rcWindow = UI_RECT {0, 0, 704, 480};
    input.x = x;
    input.y = y;
    return input;
}

std::string Show(const UI_RECT& rc)
{
    return "(" + std::to_string(rc.left) + ", " + std::to_string(rc.top) + ", " + std::to_string(rc.right) + ", " +
           std::to_string(rc.bottom) + ")";
}

TEST(WheelZoom, OneNotchAroundTheCursor)
{
    struct Case
    {
        int nLevel;
        int32_t nDelta;
        int32_t x, y;
        int nNewLevel;
        UI_RECT rcZoom;
    };
    const Case cases[] = {
        // 29/30 of 704 x 480 is 680 x 464: half sizes 341 and 233 around the centre.
        {0, 120, 352, 240, 1, {11, 7, 693, 473}},
        // At a corner the corner stays where it is.
        {0, 120, 0, 0, 1, {0, 0, 682, 466}},
        {0, 120, 704, 480, 1, {22, 14, 704, 480}},
        // A third of the way in: the picture point there stays there.
        {0, 120, 176, 160, 1, {6, 5, 688, 471}},
        // The narrowest level shows a thirtieth each way.
        {28, 120, 352, 240, 29, {340, 231, 364, 249}},
        // Back to level 0 is the whole picture, wherever the cursor is.
        {1, -120, 10, 10, 0, kPicture},
        // A delta of 0 counts as a notch back.
        {2, 0, 352, 240, 1, {11, 7, 693, 473}},
    };
    for (const Case& c : cases)
    {
        const WHEEL_ZOOM_RESULT result = WheelZoom(Input(c.nLevel, c.nDelta, c.x, c.y));
        EXPECT_TRUE(result.bApplies);
        EXPECT_TRUE(result.bChanged) << c.nLevel << " " << c.nDelta;
        EXPECT_EQ(c.nNewLevel, result.nLevel) << c.nLevel << " " << c.nDelta;
        EXPECT_EQ(Show(c.rcZoom), Show(result.rcZoom)) << c.nLevel << " " << c.nDelta << " at " << c.x << "," << c.y;
    }
}

TEST(WheelZoom, ThePicturePointUnderTheCursorStaysUnderIt)
{
    struct Case
    {
        int32_t x, y;
    };
    const Case cases[] = {{352, 240}, {100, 400}, {650, 30}, {0, 240}, {704, 480}};
    for (const Case& c : cases)
    {
        // In ten notches and out again, the picture point at the cursor (in
        // picture pixels times the window's size, to stay exact) moves by no
        // more than a notch's rounding: two picture pixels.
        UI_RECT rcZoom = kPicture;
        int nLevel = 0;
        for (int nNotch = 0; nNotch < 20; ++nNotch)
        {
            WHEEL_ZOOM_INPUT input = Input(nLevel, nNotch < 10 ? 120 : -120, c.x, c.y);
            input.rcZoom = rcZoom;
            const WHEEL_ZOOM_RESULT result = WheelZoom(input);
            ASSERT_TRUE(result.bChanged);
            const int64_t nBeforeX = int64_t(rcZoom.left) * 704 + int64_t(UiRectWidth(rcZoom)) * c.x;
            const int64_t nAfterX = int64_t(result.rcZoom.left) * 704 + int64_t(UiRectWidth(result.rcZoom)) * c.x;
            const int64_t nBeforeY = int64_t(rcZoom.top) * 480 + int64_t(UiRectHeight(rcZoom)) * c.y;
            const int64_t nAfterY = int64_t(result.rcZoom.top) * 480 + int64_t(UiRectHeight(result.rcZoom)) * c.y;
            EXPECT_LE(std::llabs(nAfterX - nBeforeX), 2 * 704) << c.x << "," << c.y << " notch " << nNotch;
            EXPECT_LE(std::llabs(nAfterY - nBeforeY), 2 * 480) << c.x << "," << c.y << " notch " << nNotch;
            rcZoom = result.rcZoom;
            nLevel = result.nLevel;
        }
        EXPECT_EQ(Show(kPicture), Show(rcZoom)) << "out again to the whole picture";
    }
}

TEST(WheelZoom, NothingPastEitherEndOfTheLevels)
{
    for (const WHEEL_ZOOM_INPUT& input : {Input(WHEEL_ZOOM_MAX_LEVEL, 120, 100, 100), Input(0, -120, 100, 100)})
    {
        WHEEL_ZOOM_INPUT zoomed = input;
        zoomed.rcZoom = UI_RECT {50, 40, 80, 60};
        const WHEEL_ZOOM_RESULT result = WheelZoom(zoomed);
        EXPECT_TRUE(result.bApplies);
        EXPECT_FALSE(result.bChanged) << input.nLevel;
        EXPECT_EQ(input.nLevel, result.nLevel);
        EXPECT_EQ(Show(zoomed.rcZoom), Show(result.rcZoom));
    }
}

TEST(WheelZoom, EmptyWindowChangesNothing)
{
    const UI_RECT windows[] = {{0, 0, 0, 480}, {0, 0, 704, 0}, {100, 100, 50, 200}};
    for (const UI_RECT& rcWindow : windows)
    {
        WHEEL_ZOOM_INPUT input = Input(3, 120, 10, 10);
        input.rcWindow = rcWindow;
        const WHEEL_ZOOM_RESULT result = WheelZoom(input);
        EXPECT_FALSE(result.bApplies) << Show(rcWindow);
        EXPECT_FALSE(result.bChanged) << Show(rcWindow);
        EXPECT_EQ(3, result.nLevel);
    }
}

TEST(WheelZoom, CursorOutsideTheWindowCountsAtItsEdge)
{
    // The wheel reaches the focus window wherever the cursor is.
    struct Case
    {
        int32_t xEdge, yEdge, xOut, yOut;
    };
    const Case cases[] = {{704, 480, 5000, 9000}, {0, 0, -800, -3}, {704, 0, 1000, -1000}};
    for (const Case& c : cases)
    {
        for (const UI_RECT& rcZoom : {kPicture, UI_RECT {100, 80, 400, 300}})
        {
            WHEEL_ZOOM_INPUT edge = Input(3, 120, c.xEdge, c.yEdge);
            WHEEL_ZOOM_INPUT outside = Input(3, 120, c.xOut, c.yOut);
            edge.rcZoom = rcZoom;
            outside.rcZoom = rcZoom;
            EXPECT_EQ(Show(WheelZoom(edge).rcZoom), Show(WheelZoom(outside).rcZoom)) << c.xOut << "," << c.yOut;
        }
    }

    // The point is taken relative to the window, wherever the window sits.
    WHEEL_ZOOM_INPUT moved = Input(0, 120, 352 + 10, 240 + 27);
    moved.rcWindow = UI_RECT {10, 27, 714, 507};
    EXPECT_EQ(Show(UI_RECT {11, 7, 693, 473}), Show(WheelZoom(moved).rcZoom));
}

TEST(WheelZoom, SourceStaysInsideThePictureEverywhere)
{
    const int32_t points[] = {-100000, -1, 0, 1, 200, 351, 352, 703, 704, 705, 100000};
    for (int nLevel = 0; nLevel <= WHEEL_ZOOM_MAX_LEVEL; ++nLevel)
    {
        for (int32_t x : points)
        {
            for (int32_t y : points)
            {
                for (int32_t nDelta : {120, -120})
                {
                    WHEEL_ZOOM_INPUT input = Input(nLevel, nDelta, x, y);
                    // A source left from an earlier, larger picture.
                    input.rcZoom = UI_RECT {0, 0, 1920, 1080};
                    const WHEEL_ZOOM_RESULT result = WheelZoom(input);
                    if (!result.bChanged)
                        continue;
                    const UI_RECT rc = result.rcZoom;
                    const std::string where =
                        std::to_string(nLevel) + " " + std::to_string(x) + "," + std::to_string(y) + " " + Show(rc);
                    EXPECT_GE(rc.left, 0) << where;
                    EXPECT_GE(rc.top, 0) << where;
                    EXPECT_LE(rc.right, kPicture.right) << where;
                    EXPECT_LE(rc.bottom, kPicture.bottom) << where;
                    EXPECT_LT(rc.left, rc.right) << where;
                    EXPECT_LT(rc.top, rc.bottom) << where;
                }
            }
        }
    }
}

TEST(WheelZoom, StrayLevelIsBroughtBackIntoRange)
{
    const WHEEL_ZOOM_RESULT high = WheelZoom(Input(45, 120, 352, 240));
    EXPECT_TRUE(high.bChanged);
    EXPECT_EQ(WHEEL_ZOOM_MAX_LEVEL, high.nLevel);
    const WHEEL_ZOOM_RESULT low = WheelZoom(Input(-4, -120, 352, 240));
    EXPECT_TRUE(low.bChanged);
    EXPECT_EQ(0, low.nLevel);
    EXPECT_EQ(Show(kPicture), Show(low.rcZoom));
}

} // namespace
