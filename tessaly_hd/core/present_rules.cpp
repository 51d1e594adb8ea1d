/*
 * Computes, with no Windows call, the values a channel tile's presenter needs. These are empty
 * tests and intersections of TILE_RECTs, the AYUV form of a background colour, the back-buffer and
 * upload-surface sizes, and the source rectangle left after a zoom or pan. TargetRect and
 * PresentRect are built on IntersectRect, which turns any empty overlap into all zeros. ZoomRect
 * and PanRect take the current source rectangle and return the next one without keeping state, so
 * the view lives in whatever rectangle is passed back in.
 */
#include "tessaly_hd/core/present_rules.h"

#include <algorithm>

bool IsRectEmpty(const TILE_RECT& rect)
{
    // A zero or negative width or height counts as empty.
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

TILE_RECT IntersectRect(const TILE_RECT& a, const TILE_RECT& b)
{
    TILE_RECT result {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
    // Disjoint or merely touching rectangles come back as {0, 0, 0, 0} rather than as an inverted
    // rectangle.
    if (IsRectEmpty(result))
        return TILE_RECT {0, 0, 0, 0};
    return result;
}

uint32_t RgbToYuv(uint32_t argb)
{
    const int32_t a = static_cast<int32_t>((argb >> 24) & 0xff);
    const int32_t r = static_cast<int32_t>((argb >> 16) & 0xff) - 16;
    const int32_t g = static_cast<int32_t>((argb >> 8) & 0xff) - 16;
    // Each channel is offset by 16 before weighting. Example: FRAME_COLOUR 0xff101010 gives r = g
    // = b = 0, so Y is 16 and U and V are 128, making 0xff108080.
    const int32_t b = static_cast<int32_t>(argb & 0xff) - 16;
    // C++ division truncates toward zero, as the conversion wants for the
    // dark colours below 16.
    const int32_t y = (77 * r + 150 * g + 29 * b + 128) / 256 + 16;
    const int32_t u = (131 * b - 87 * g - 44 * r + 128) / 256 + 128;
    const int32_t v = (131 * r - 110 * g - 21 * b + 128) / 256 + 128;
    // Each of Y, U and V is masked to one byte, so a value outside 0..255 keeps only its low byte.
    return static_cast<uint32_t>(a) << 24 | (static_cast<uint32_t>(y) & 0xff) << 16 |
           (static_cast<uint32_t>(u) & 0xff) << 8 | (static_cast<uint32_t>(v) & 0xff);
}

void BackBufferSize(const TILE_RECT* pMonitors, size_t nCount, int& nWidth, int& nHeight)
{
    // Width and height are maximised separately, so a wide monitor and a tall one together give
    // the widest width and the tallest height. With nCount 0 the minimum stands.
    nWidth = MIN_BACK_BUFFER_WIDTH;
    nHeight = MIN_BACK_BUFFER_HEIGHT;
    for (size_t i = 0; i < nCount; ++i)
    {
        nWidth = std::max(nWidth, pMonitors[i].right - pMonitors[i].left);
        nHeight = std::max(nHeight, pMonitors[i].bottom - pMonitors[i].top);
    }
}

int UploadSurfaceSide(int nRequested, int nLargest)
{
    return std::max(nRequested, nLargest);
}

bool UploadFits(int nWidth, int nHeight, uint32_t nSize, int nSurfaceWidth, int nSurfaceHeight)
{
    if (nWidth <= 0 || nHeight <= 0 || nWidth > nSurfaceWidth || nHeight > nSurfaceHeight)
        return false;
    // Computed in 64 bits so that width x 2 x height cannot overflow; a 1920 x 1080 picture needs
    // 4,147,200 bytes.
    const uint64_t nNeeded = static_cast<uint64_t>(nWidth) * 2 * static_cast<uint64_t>(nHeight);
    return nSize >= nNeeded;
}

TILE_RECT TargetRect(int nClientWidth, int nClientHeight, int nBackWidth, int nBackHeight)
{
    // Example: a 100 x 80 client gives {1, 1, 99, 79}. A 2 x 2 client leaves {1, 1, 1, 1}, which
    // IntersectRect turns into zeros.
    const TILE_RECT inner {1, 1, nClientWidth - 1, nClientHeight - 1};
    return IntersectRect(inner, TILE_RECT {0, 0, nBackWidth, nBackHeight});
}

TILE_RECT PresentRect(int nClientWidth, int nClientHeight, int nBackWidth, int nBackHeight)
{
    // A client area larger than the back buffer is cut to the buffer's size.
    return IntersectRect(TILE_RECT {0, 0, nClientWidth, nClientHeight}, TILE_RECT {0, 0, nBackWidth, nBackHeight});
}

TILE_RECT ZoomRect(const TILE_RECT& source, int16_t nDelta, int px, int py, int nTileWidth, int nTileHeight)
{
    if (source == UNSET_SOURCE_RECT || IsRectEmpty(source) || nTileWidth <= 0 || nTileHeight <= 0)
        return source;
    // Single precision as the view has always been computed: the worked
    // positions of the wheel steps depend on it.
    const float w = static_cast<float>(source.right - source.left);
    const float h = static_cast<float>(source.bottom - source.top);
    // s is 22 for a zoom in and -20 for a zoom out. sy scales s by the aspect ratio, so both sides
    // shrink or grow in proportion.
    const float k = nDelta >= 0 ? 1.1f : -1.0f;
    const float s = k * 20.0f;
    const float sy = s * h / w;
    // ox and oy shift the rectangle toward the cursor. Example: source {0, 0, 200, 100} in a 200 x
    // 100 tile, zooming in with the cursor at (0, 50), gives s 22, sy 11, ox -22 and oy 0. The
    // result is {0, 11, 156, 89}, so the left edge under the cursor stays put.
    const float ox = (w * static_cast<float>(px) / static_cast<float>(nTileWidth) - w / 2.0f) * (s / (w / 2.0f));
    const float oy = (h * static_cast<float>(py) / static_cast<float>(nTileHeight) - h / 2.0f) * (sy / (h / 2.0f));
    // Each coordinate is summed in double and truncated toward zero by the cast.
    return TILE_RECT {
        static_cast<int32_t>(static_cast<double>(source.left) + static_cast<double>(s) + static_cast<double>(ox)),
        static_cast<int32_t>(static_cast<double>(source.top) + static_cast<double>(sy) + static_cast<double>(oy)),
        static_cast<int32_t>(static_cast<double>(source.right) - static_cast<double>(s) + static_cast<double>(ox)),
        static_cast<int32_t>(static_cast<double>(source.bottom) - static_cast<double>(sy) + static_cast<double>(oy)),
    };
}

TILE_RECT PanRect(const TILE_RECT& source, int dx, int dy, const TILE_RECT& picture)
{
    TILE_RECT r {source.left + dx, source.top + dy, source.right + dx, source.bottom + dy};
    // The checks run left, right, top, bottom. A source wider than the picture therefore ends
    // flush with the picture's right edge, and one taller ends flush with its bottom.
    if (r.left < picture.left)
    {
        const int32_t n = picture.left - r.left;
        r.left += n;
        r.right += n;
    }
    if (r.right > picture.right)
    {
        const int32_t n = r.right - picture.right;
        r.left -= n;
        r.right -= n;
    }
    if (r.top < picture.top)
    {
        const int32_t n = picture.top - r.top;
        r.top += n;
        r.bottom += n;
    }
    if (r.bottom > picture.bottom)
    {
        const int32_t n = r.bottom - picture.bottom;
        r.top -= n;
        r.bottom -= n;
    }
    return r;
}
