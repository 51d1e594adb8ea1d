// The decisions of a channel tile's Direct3D presenter that need no Windows:
// the background colour as the upload surface stores it, the back buffer's
// size, which part of the picture and of the back buffer a frame uses, and
// the zoom and pan of a tile's view.
#pragma once

#include <cstddef>
#include <cstdint>

// A rectangle as Windows gives one: right and bottom lie just outside.
struct TILE_RECT
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

inline bool operator==(const TILE_RECT& a, const TILE_RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const TILE_RECT& a, const TILE_RECT& b)
{
    return !(a == b);
}

// The source rectangle of a view nobody has zoomed yet.
constexpr TILE_RECT UNSET_SOURCE_RECT {-1, -1, -1, -1};

// The largest picture the decoders hand over; the upload surface is never
// smaller, so that a full-size picture never needs a new surface.
constexpr int MAX_PICTURE_WIDTH = 1920;
constexpr int MAX_PICTURE_HEIGHT = 1080;

// The back buffer is at least this large, even on a small screen, so that a
// tile never outgrows it when the window is laid out larger than the screen.
constexpr int MIN_BACK_BUFFER_WIDTH = 728;
constexpr int MIN_BACK_BUFFER_HEIGHT = 970;

// Frame colour and its 16-bit AYUV form for the video processor's
// background (Y 0x1000, Cb and Cr 0x8000).
constexpr uint32_t FRAME_COLOUR = 0xff101010;
constexpr uint32_t SELECTED_FRAME_COLOUR = 0xffeb1010;
constexpr uint32_t CAPTION_COLOUR = 0xffebebeb;

bool IsRectEmpty(const TILE_RECT& rect);
TILE_RECT IntersectRect(const TILE_RECT& a, const TILE_RECT& b);

// 0xAARRGGBB to the AYUV value (A << 24 | Y << 16 | U << 8 | V) of the
// studio-range conversion the background fill uses.
uint32_t RgbToYuv(uint32_t argb);

// Back buffer for the monitors' rectangles: the widest and the tallest taken
// apart, and never below the minimum above (also without any monitor).
void BackBufferSize(const TILE_RECT* pMonitors, size_t nCount, int& nWidth, int& nHeight);

// One side of the upload surface for a requested side: the request when it
// is larger than the largest picture, else the largest picture's side.
int UploadSurfaceSide(int nRequested, int nLargest);

// Whether a picture of width x height with nSize bytes can go into a surface
// of nSurfaceWidth x nSurfaceHeight: it must fit, and its bytes must cover
// its stated rows (width x 2 bytes each).
bool UploadFits(int nWidth, int nHeight, uint32_t nSize, int nSurfaceWidth, int nSurfaceHeight);

// Where a frame draws in the back buffer: the client area less its one-pixel
// frame, clipped to the back buffer. Empty when there is nothing to draw into.
TILE_RECT TargetRect(int nClientWidth, int nClientHeight, int nBackWidth, int nBackHeight);
// The part of the back buffer presented into the client area.
TILE_RECT PresentRect(int nClientWidth, int nClientHeight, int nBackWidth, int nBackHeight);

// The source rectangle after one wheel step (delta >= 0 zooms in) with the
// cursor at (px, py) in a tile of nTileWidth x nTileHeight. The side under
// the cursor moves least. An unset or empty source, or an empty tile, comes
// back unchanged.
TILE_RECT ZoomRect(const TILE_RECT& source, int16_t nDelta, int px, int py, int nTileWidth, int nTileHeight);

// The source rectangle moved by (dx, dy) picture pixels and pushed back
// inside the picture rectangle, left, right, top and bottom in that order.
TILE_RECT PanRect(const TILE_RECT& source, int dx, int dy, const TILE_RECT& picture);
