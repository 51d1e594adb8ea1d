/*
 * Maps slider positions and pixels, window-free. A SliderAxis gives the track: the thumb's centre
 * may range from TrackStart to TrackEnd, and TrackSpan is the length over which the range is
 * spread. PosToPixel and PixelToPos convert in each direction through a long double fraction.
 * DragPixel, GrabOffset and KeyTarget turn mouse and key input into a thumb pixel or a position.
 * ThumbCentre places the thumb when the track has no room. SplitChannel cuts a stretched channel
 * into the parts before and after the thumb.
 */
#include "shared/core/slider_math.h"

namespace slider_math
{

namespace
{

// Extended precision on the x87 target: a 64-bit file offset survives the
// trip through the fraction without losing its low bits.
using Real = long double;

// Both conversions fall back to a fixed answer unless the range has width and the track has
// length, so neither divides by zero.
bool Mappable(const SliderRange& range, const SliderAxis& axis)
{
    return range.nMin < range.nMax && TrackSpan(axis) > 0;
}

} // namespace

// Example: near margin 0 and a 10-pixel thumb put the start at 5.
int64_t TrackStart(const SliderAxis& axis)
{
    return axis.nNearMargin + axis.nThumbSize / 2;
}

int64_t TrackEnd(const SliderAxis& axis)
{
    // With a 110-pixel control, far margin 0 and a 10-pixel thumb, the end is 105.
    return axis.nControlSize - axis.nFarMargin - axis.nThumbSize / 2;
}

int64_t TrackSpan(const SliderAxis& axis)
{
    // Subtracts the whole thumb rather than two halves, so for an odd thumb size the span is one
    // less than TrackEnd minus TrackStart.
    return axis.nControlSize - axis.nFarMargin - axis.nThumbSize - axis.nNearMargin;
}

// Example: range 0..100, start 5, span 100; position 50 gives fraction 0.5, then 50, then pixel
// 55.
int64_t PosToPixel(uint64_t nPos, const SliderRange& range, const SliderAxis& axis)
{
    if (!Mappable(range, axis))
        return TrackStart(axis);
    // Clamped first, so the subtraction below cannot wrap.
    const uint64_t nInRange = ClampPos(nPos, range);
    // The width is taken as an unsigned difference, so a range as wide as 64 bits still gives a
    // fraction in [0, 1].
    const Real fraction = static_cast<Real>(nInRange - range.nMin) / static_cast<Real>(range.nMax - range.nMin);
    // fraction is within [0, 1], so the product is within [0, span].
    return static_cast<int64_t>(fraction * static_cast<Real>(TrackSpan(axis))) + TrackStart(axis);
}

// Example: range 0..100, start 5, span 100; pixel 55 gives offset 50, then 50/100 × 100 = 50.
uint64_t PixelToPos(int64_t nPixel, const SliderRange& range, const SliderAxis& axis)
{
    if (!Mappable(range, axis))
        return range.nMin;
    const int64_t nSpan = TrackSpan(axis);
    // Signed, so a pixel before the start gives a negative offset and goes to the minimum.
    const int64_t nOffset = nPixel - TrackStart(axis);
    if (nOffset <= 0)
        return range.nMin;
    if (nOffset >= nSpan)
        return range.nMax;
    const uint64_t nWidth = range.nMax - range.nMin;
    // Division first keeps the intermediate within [0, 1) before scaling, so no product of two
    // large numbers is formed.
    const Real offset = static_cast<Real>(nOffset) / static_cast<Real>(nSpan) * static_cast<Real>(nWidth);
    // Below nWidth by construction; the integer addition keeps the minimum
    // exact where a floating-point one could round it.
    const uint64_t nStep = offset >= static_cast<Real>(nWidth) ? nWidth : static_cast<uint64_t>(offset);
    // nStep ≤ nWidth, so the sum never exceeds nMax and cannot wrap.
    return range.nMin + nStep;
}

uint64_t ClampPos(uint64_t nPos, const SliderRange& range)
{
    if (nPos > range.nMax)
        nPos = range.nMax;
    if (nPos < range.nMin)
        nPos = range.nMin;
    return nPos;
}

// The mouse is clamped onto [start, end] in the order given by bVertical.
int64_t DragPixel(int64_t nMouse, int64_t nGrabOffset, const SliderAxis& axis, bool bVertical)
{
    int64_t nPixel = nMouse - nGrabOffset;
    const int64_t nStart = TrackStart(axis);
    const int64_t nEnd = TrackEnd(axis);
    if (bVertical)
    {
        if (nPixel > nEnd)
            nPixel = nEnd;
        if (nPixel < nStart)
            nPixel = nStart;
    }
    else
    {
        if (nPixel < nStart)
            nPixel = nStart;
        if (nPixel > nEnd)
            nPixel = nEnd;
    }
    return nPixel;
}

// Example: a 10-pixel thumb has half 5, so a press 3 pixels right of the centre gives 3, and one 7
// pixels away gives 0.
int64_t GrabOffset(int64_t nMouse, int64_t nThumbPixel, int64_t nThumbSize)
{
    const int64_t nDistance = nMouse - nThumbPixel;
    const int64_t nHalf = nThumbSize / 2;
    return (nDistance >= -nHalf && nDistance <= nHalf) ? nDistance : 0;
}

// PageUp, Left and Up move towards the minimum; PageDown, Right and Down move towards the maximum.
uint64_t KeyTarget(SliderKey key, uint64_t nPos, uint64_t nPageSize, const SliderRange& range)
{
    // Tests before subtracting so the step never wraps. Example: position 3, minimum 0, step 10
    // gives 3 - 0 < 10, so the result is the minimum.
    const auto stepDown = [&](uint64_t nStep)
    { return (nPos <= range.nMin || nPos - range.nMin < nStep) ? range.nMin : nPos - nStep; };
    // The mirror of stepDown: it tests the room left below the maximum before adding.
    const auto stepUp = [&](uint64_t nStep)
    { return (nPos >= range.nMax || range.nMax - nPos < nStep) ? range.nMax : nPos + nStep; };
    uint64_t nTarget = nPos;
    switch (key)
    {
    case SliderKey::PageUp:
        nTarget = stepDown(nPageSize);
        break;
    case SliderKey::PageDown:
        nTarget = stepUp(nPageSize);
        break;
    case SliderKey::End:
        nTarget = range.nMax;
        break;
    case SliderKey::Home:
        nTarget = range.nMin;
        break;
    case SliderKey::Left:
    case SliderKey::Up:
        nTarget = stepDown(1);
        break;
    case SliderKey::Right:
    case SliderKey::Down:
        nTarget = stepUp(1);
        break;
    }
    // The extra clamp also covers Home and End on an inverted range, and any other key value,
    // which leaves nPos.
    return ClampPos(nTarget, range);
}

uint64_t NonZeroMax(uint64_t nMax)
{
    return nMax == 0 ? 1 : nMax;
}

int64_t ThumbCentre(int64_t nPixel, const SliderAxis& axis)
{
    // A track with start at or before end keeps the pixel, even when end equals start.
    if (TrackEnd(axis) >= TrackStart(axis))
        return nPixel;
    // A control of zero or negative size places the thumb's centre at 0.
    return axis.nControlSize > 0 ? axis.nControlSize / 2 : 0;
}

ChannelSplit SplitChannel(int64_t nPixel, int64_t nBitmapPixel, int64_t cxControl, int64_t cyControl, int64_t cxBitmap,
                          int64_t cyBitmap, bool bVertical)
{
    // Clamps into [0, nLimit], and a negative limit clamps to 0, so each of the two parts below
    // has a size of 0 or more.
    const auto within = [](int64_t nValue, int64_t nLimit)
    { return nValue < 0 ? 0 : (nValue > nLimit ? (nLimit < 0 ? 0 : nLimit) : nValue); };
    const int64_t nControlLength = bVertical ? cyControl : cxControl;
    const int64_t nBitmapLength = bVertical ? cyBitmap : cxBitmap;
    const int64_t pc = within(nPixel, nControlLength);
    const int64_t pb = within(nBitmapPixel, nBitmapLength);
    ChannelSplit split;
    if (bVertical)
    {
        // Vertical: the rest runs from the thumb down to the bottom, and the active part from the
        // top to the thumb; widths are the full bitmap and control widths.
        split.rest.src = {0, pb, cxBitmap, nBitmapLength - pb};
        split.rest.dst = {0, pc, cxControl, nControlLength - pc};
        split.active.src = {0, 0, cxBitmap, pb};
        split.active.dst = {0, 0, cxControl, pc};
    }
    else
    {
        // Horizontal: the same split along x, with the full heights.
        split.rest.src = {pb, 0, nBitmapLength - pb, cyBitmap};
        split.rest.dst = {pc, 0, nControlLength - pc, cyControl};
        split.active.src = {0, 0, pb, cyBitmap};
        split.active.dst = {0, 0, pc, cyControl};
    }
    return split;
}

// Example: a position of 0x1_0000_0005 is reported as 5.
uint32_t NotifiedPos(uint64_t nPos)
{
    return static_cast<uint32_t>(nPos & 0xFFFFFFFFu);
}

} // namespace slider_math
