// The slider's arithmetic without a window: the thumb's pixel for a position
// and back, the drag's clamps, the keys, and the ranges that would divide by
// zero or wrap.
#include "shared/core/slider_math.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace slider_math;

namespace
{

// A 100-pixel control with a 20-pixel thumb and no margins: the thumb's centre
// runs from 10 to 90.
constexpr SliderAxis kAxis {0, 0, 20, 100};
constexpr SliderRange kDefaultRange {0, 100};
constexpr uint64_t kMaxU64 = std::numeric_limits<uint64_t>::max();

TEST(SliderMath, MapsThePositionToTheThumbCentre)
{
    struct Case
    {
        uint64_t nPos;
        SliderRange range;
        SliderAxis axis;
        int64_t nPixel;
    };
    // PosToPixel maps linearly and truncates, pixel = track start + (pos - min) * span / (max -
    // min), so 33 gives 10 + 26.4, which is 36. With margins 5 and 15 the track runs from 5 + 10 =
    // 15 to 100 - 15 - 10 = 75. kMaxU64 over the full 64-bit range still maps to the track end,
    // 90.
    const Case cases[] = {
        {0, kDefaultRange, kAxis, 10},
        {50, kDefaultRange, kAxis, 50},
        {100, kDefaultRange, kAxis, 90},
        {33, kDefaultRange, kAxis, 36}, // 26.4 truncated
        {1000, {1000, 2000}, kAxis, 10},
        {1500, {1000, 2000}, kAxis, 50},
        // Margins move the track: 5 + 10 .. 100 - 15 - 10.
        {0, kDefaultRange, {5, 15, 20, 100}, 15},
        {100, kDefaultRange, {5, 15, 20, 100}, 75},
        // A file offset beyond 4 GiB.
        {UINT64_C(0x180000000), {UINT64_C(0x100000000), UINT64_C(0x200000000)}, kAxis, 50},
        {kMaxU64, {0, kMaxU64}, kAxis, 90},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nPixel, PosToPixel(c.nPos, c.range, c.axis)) << "position " << c.nPos;
}

TEST(SliderMath, MapsThePixelToThePosition)
{
    struct Case
    {
        int64_t nPixel;
        SliderRange range;
        uint64_t nPos;
    };
    // PixelToPos is the inverse and also truncates: pixel 11 is 1 pixel in, and 1 * 100 / 80 =
    // 1.25 gives 1. Pixels before or past the track give the minimum or the maximum. Pixel 89 on
    // 80 positions ending at kMaxU64 is 79 pixels in, which gives kMaxU64 - 1.
    const Case cases[] = {
        {10, kDefaultRange, 0},
        {50, kDefaultRange, 50},
        {90, kDefaultRange, 100},
        {11, kDefaultRange, 1}, // 1.25 truncated
        {50, {1000, 2000}, 1500},
        // Off the track: the nearer end, never a negative float made unsigned.
        {-500, kDefaultRange, 0},
        {0, kDefaultRange, 0},
        {95, kDefaultRange, 100},
        {100000, kDefaultRange, 100},
        {50, {UINT64_C(0x100000000), UINT64_C(0x200000000)}, UINT64_C(0x180000000)},
        {90, {0, kMaxU64}, kMaxU64},
        {89, {kMaxU64 - 80, kMaxU64}, kMaxU64 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nPos, PixelToPos(c.nPixel, c.range, kAxis)) << "pixel " << c.nPixel;
}

TEST(SliderMath, ARoundTripLandsWithinOnePixelsWorthOfPositions)
{
    const SliderRange range {0, 1000};
    // Both directions truncate, so the position that comes back is never above the start and lags
    // by less than 1000 / 80 + 1 = 13 positions: 7 maps to pixel 10 and comes back as 0.
    for (uint64_t nPos = 0; nPos <= 1000; nPos += 7)
    {
        const uint64_t nBack = PixelToPos(PosToPixel(nPos, range, kAxis), range, kAxis);
        EXPECT_LE(nBack, nPos);
        EXPECT_LT(nPos - nBack, 1000u / 80u + 1u) << nPos;
    }
}

TEST(SliderMath, DegenerateRangesAndTracksNeitherDivideByZeroNorWrap)
{
    struct Case
    {
        const char* pszName;
        SliderRange range;
        SliderAxis axis;
        uint64_t nPos;
    };
    // A range whose min is not below its max, or a track whose end is not past its start, cannot
    // be mapped. The thumb stays at the track start and any pixel gives the minimum. {0, 0, 20,
    // 20} puts start and end both at 10, and {30, 30, 20, 10} puts the start at 40, past an end of
    // -30.
    const Case cases[] = {
        {"min equals max", {40, 40}, kAxis, 40},
        {"min above max", {60, 40}, kAxis, 50},
        {"span of zero", kDefaultRange, {0, 0, 20, 20}, 50},
        {"negative span", kDefaultRange, {30, 30, 20, 10}, 50},
        {"position below the minimum", {1000, 2000}, kAxis, 3},
        {"position above the maximum", {1000, 2000}, kAxis, kMaxU64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const int64_t nPixel = PosToPixel(c.nPos, c.range, c.axis);
        const bool bMappable = c.range.nMin < c.range.nMax && TrackSpan(c.axis) > 0;
        if (!bMappable)
        {
            EXPECT_EQ(TrackStart(c.axis), nPixel);
            EXPECT_EQ(c.range.nMin, PixelToPos(nPixel + 7, c.range, c.axis));
        }
        else
        {
            EXPECT_GE(nPixel, TrackStart(c.axis));
            EXPECT_LE(nPixel, TrackEnd(c.axis));
        }
    }
    // Positions outside a valid range pin to the track ends instead of landing before 10 or beyond
    // 90.
    EXPECT_EQ(10, PosToPixel(3, {1000, 2000}, kAxis));
    EXPECT_EQ(90, PosToPixel(kMaxU64, {1000, 2000}, kAxis));
}

TEST(SliderMath, ClampsTheMaximumFirstSoThatAMinimumAboveItWins)
{
    // The maximum is applied before the minimum, so a range with its min above its max yields the
    // min: 50 is cut to 40, then raised to 60.
    EXPECT_EQ(100u, ClampPos(150, kDefaultRange));
    EXPECT_EQ(10u, ClampPos(5, {10, 100}));
    EXPECT_EQ(42u, ClampPos(42, kDefaultRange));
    EXPECT_EQ(60u, ClampPos(50, {60, 40}));
    EXPECT_EQ(60u, ClampPos(0, {60, 40}));
}

TEST(SliderMath, TheDragStaysOnTheTrack)
{
    struct Case
    {
        int64_t nMouse;
        int64_t nGrab;
        bool bVertical;
        int64_t nPixel;
    };
    // The thumb centre is the mouse minus the grab offset, clamped to the track from 10 to 90: 50
    // with offset 4 gives 46, and 500 with offset -5 gives 505, which is cut to 90.
    const Case cases[] = {
        {50, 0, false, 50}, {50, 4, false, 46},   {3, 0, false, 10}, {-40, 0, false, 10},
        {99, 0, false, 90}, {500, -5, false, 90}, {3, 0, true, 10},  {99, 0, true, 90},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nPixel, DragPixel(c.nMouse, c.nGrab, kAxis, c.bVertical)) << c.nMouse;
    // A track shorter than nothing: the order of the clamps decides.
    const SliderAxis inverted {30, 30, 20, 40};
    // Here the track starts at 40 and ends at 0, so the horizontal drag lands on 0 and the
    // vertical drag on 40.
    EXPECT_EQ(TrackEnd(inverted), DragPixel(0, 0, inverted, false));
    EXPECT_EQ(TrackStart(inverted), DragPixel(0, 0, inverted, true));
}

TEST(SliderMath, APressOnTheThumbKeepsItsDistanceAndOneBesideItJumps)
{
    // Within half the thumb size, integer halved, of the second argument, the offset is the first
    // argument less the second, so 60 against 50 keeps 10. One unit further gives 0, so the thumb
    // jumps under the press.
    EXPECT_EQ(0, GrabOffset(50, 50, 20));
    EXPECT_EQ(10, GrabOffset(60, 50, 20));
    EXPECT_EQ(-10, GrabOffset(40, 50, 20));
    EXPECT_EQ(0, GrabOffset(61, 50, 20));
    EXPECT_EQ(0, GrabOffset(39, 50, 20));
    EXPECT_EQ(2, GrabOffset(52, 50, 5)); // half of 5 is 2
    EXPECT_EQ(0, GrabOffset(53, 50, 5));
}

TEST(SliderMath, KeysMoveWithinTheRangeWithoutWrapping)
{
    struct Case
    {
        SliderKey key;
        uint64_t nPos;
        SliderRange range;
        uint64_t nTarget;
    };
    // A page is 20 and an arrow key is 1, and each result is clamped to the range without unsigned
    // wrap. PageUp from 15 gives 0, not a value near kMaxU64, and PageDown from kMaxU64 - 5 stops
    // at kMaxU64.
    const Case cases[] = {
        {SliderKey::PageUp, 50, kDefaultRange, 30},
        {SliderKey::PageUp, 15, kDefaultRange, 0}, // would wrap to the maximum
        {SliderKey::PageUp, 25, {10, 100}, 10},
        {SliderKey::PageUp, 0, kDefaultRange, 0},
        {SliderKey::PageDown, 50, kDefaultRange, 70},
        {SliderKey::PageDown, 90, kDefaultRange, 100},
        {SliderKey::PageDown, kMaxU64 - 5, {0, kMaxU64}, kMaxU64},
        {SliderKey::Home, 50, {7, 100}, 7},
        {SliderKey::End, 50, {7, 100}, 100},
        {SliderKey::Left, 50, kDefaultRange, 49},
        {SliderKey::Left, 0, kDefaultRange, 0},
        {SliderKey::Up, 10, {10, 100}, 10},
        {SliderKey::Right, 50, kDefaultRange, 51},
        {SliderKey::Right, 100, kDefaultRange, 100},
        {SliderKey::Down, kMaxU64, {0, kMaxU64}, kMaxU64},
        // A stored position below the minimum steps into the range.
        {SliderKey::Left, 3, {10, 100}, 10},
        {SliderKey::PageUp, 3, {10, 100}, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nTarget, KeyTarget(c.key, c.nPos, 20, c.range))
            << "key " << static_cast<int>(c.key) << " from " << c.nPos;
}

TEST(SliderMath, NotificationsCarryTheLow32Bits)
{
    // Only the low 32 bits of the position reach the notification, and the upper bits are dropped.
    EXPECT_EQ(0x12345678u, NotifiedPos(UINT64_C(0x0000000512345678)));
    EXPECT_EQ(100u, NotifiedPos(100));
}

} // namespace
