// The arithmetic of the bitmap slider, apart from any window: where the
// thumb's centre sits for a position, which position a pixel stands for, and
// where the keys move the position. The range and position are unsigned
// 64-bit (a slider can stand for a file offset); geometry is signed 64-bit so
// that a later slider holding all its geometry in 64 bits uses the same code.
#pragma once

#include <cstdint>

namespace slider_math
{

// One axis of the control: x for a horizontal slider, y for a vertical one.
// The thumb's centre keeps the margins from the control's edges.
struct SliderAxis
{
    int64_t nNearMargin = 0;
    int64_t nFarMargin = 0;
    int64_t nThumbSize = 0;
    int64_t nControlSize = 0;
};

struct SliderRange
{
    uint64_t nMin = 0;
    uint64_t nMax = 100;
};

// First where the thumb's centre may be, last where it may be, and the length
// the range is spread over (control - far margin - thumb - near margin).
int64_t TrackStart(const SliderAxis& axis);
int64_t TrackEnd(const SliderAxis& axis);
int64_t TrackSpan(const SliderAxis& axis);

// Position to the thumb centre's pixel. A position outside the range is
// placed at the nearer end; an empty or inverted range, or a span of 0 or
// less, puts the thumb at the track's start.
int64_t PosToPixel(uint64_t nPos, const SliderRange& range, const SliderAxis& axis);

// Pixel to position, truncated towards the minimum. A pixel before the track
// gives the minimum, one after it the maximum; an empty or inverted range, or
// a span of 0 or less, gives the minimum.
uint64_t PixelToPos(int64_t nPixel, const SliderRange& range, const SliderAxis& axis);

// First lowered to at most the maximum, then raised to at least the minimum,
// so that a minimum above the maximum wins.
uint64_t ClampPos(uint64_t nPos, const SliderRange& range);

// The thumb centre's pixel for a drag: the mouse coordinate less the grab
// offset, kept on the track. Horizontal sliders raise to the start first and
// vertical ones lower to the end first; the order only shows when the track
// is shorter than nothing.
int64_t DragPixel(int64_t nMouse, int64_t nGrabOffset, const SliderAxis& axis, bool bVertical);

// A press within half a thumb of the thumb's centre keeps that distance while
// dragging; a press beside the thumb makes the centre jump to the mouse (0).
int64_t GrabOffset(int64_t nMouse, int64_t nThumbPixel, int64_t nThumbSize);

enum class SliderKey
{
    PageUp,
    PageDown,
    End,
    Home,
    Left,
    Up,
    Right,
    Down
};

// The position a key moves to, already clamped to the range. Steps down stop
// at the minimum and steps up at the maximum: the unsigned arithmetic never
// wraps past either end.
uint64_t KeyTarget(SliderKey key, uint64_t nPos, uint64_t nPageSize, const SliderRange& range);

// A maximum of 0 stands for 1, so that a slider set before anything is known
// still has a range to map (the caller-sized slider's SetRange and InitRange).
uint64_t NonZeroMax(uint64_t nMax);

// The thumb centre's pixel as drawn: a track shorter than nothing (a thumb
// wider than the control, or margins that overlap) has no place on the track,
// and the thumb then sits at the control's middle instead of outside it.
int64_t ThumbCentre(int64_t nPixel, const SliderAxis& axis);

// A rectangle in pixels: left or top, then width and height.
struct SliderRect
{
    int64_t x = 0;
    int64_t y = 0;
    int64_t cx = 0;
    int64_t cy = 0;
};

// One part of a stretched channel: a part of a channel bitmap and where on
// the control it is stretched to.
struct ChannelPart
{
    SliderRect src;
    SliderRect dst;
};

struct ChannelSplit
{
    ChannelPart rest;   // the channel bitmap from the thumb on
    ChannelPart active; // the active channel bitmap before the thumb
};

// How a caller-sized slider stretches its channel: the channel bitmap from
// its thumb place nBitmapPixel to its end onto the control from nPixel to the
// end, and the active bitmap from its start to nBitmapPixel onto the control
// from 0 to nPixel (x when horizontal, y when vertical). Both places are kept
// within their bitmap and control, so no part has a negative size.
ChannelSplit SplitChannel(int64_t nPixel, int64_t nBitmapPixel, int64_t cxControl, int64_t cyControl, int64_t cxBitmap,
                          int64_t cyBitmap, bool bVertical);

// Only the low 32 bits of a position fit in the slider's notifications; the
// receiver reads the full value from the control.
uint32_t NotifiedPos(uint64_t nPos);

} // namespace slider_math
