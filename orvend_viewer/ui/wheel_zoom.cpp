#include "orvend_viewer/ui/wheel_zoom.h"

#include <algorithm>

namespace
{

// Level L shows (kZoomSteps - L) / kZoomSteps of the picture each way.
constexpr int64_t kZoomSteps = 30;

int32_t Clamp(int64_t nValue, int64_t nLow, int64_t nHigh)
{
    return int32_t(std::max(nLow, std::min(nValue, nHigh)));
}

// Along one side: the cursor's place in the window (0..nWindowSize), the
// zoom source shown there now (nZoomStart..nZoomEnd) and the picture's far
// edge. The new source of nNewSize pixels (0: the whole picture) keeps the
// picture point under the cursor where it is in the window; near an edge of
// the picture it is cut there, not shifted back inside.
void ZoomSide(int64_t nInWindow, int64_t nWindowSize, int32_t nZoomStart, int32_t nZoomEnd, int32_t nPictureFar,
              int64_t nNewSize, int32_t& nStart, int32_t& nEnd)
{
    if (nNewSize == 0)
    {
        nStart = 0;
        nEnd = nPictureFar;
        return;
    }
    const int64_t nFar = std::max(nPictureFar, 0);
    const int64_t nUnder = Clamp(nZoomStart + (int64_t(nZoomEnd) - nZoomStart) * nInWindow / nWindowSize, 0, nFar);
    const int64_t nNewStart = nUnder - nNewSize * nInWindow / nWindowSize;
    nStart = Clamp(nNewStart, 0, nFar);
    nEnd = Clamp(nNewStart + nNewSize, 0, nFar);
}

// The source's size along a side of nPictureFar pixels at level nLevel
// (1..29): (30 - L) / 30 of it, made even; 0 at level 0 (the whole picture).
int64_t LevelSize(int nLevel, int32_t nPictureFar)
{
    if (nLevel == 0)
        return 0;
    return 2 * ((kZoomSteps - nLevel) * nPictureFar / kZoomSteps / 2 + 1);
}

} // namespace

WHEEL_ZOOM_RESULT WheelZoom(const WHEEL_ZOOM_INPUT& input)
{
    WHEEL_ZOOM_RESULT result {};
    result.nLevel = input.nLevel;
    result.rcZoom = input.rcZoom;
    const int32_t nWindowWidth = UiRectWidth(input.rcWindow);
    const int32_t nWindowHeight = UiRectHeight(input.rcWindow);
    if (nWindowWidth <= 0 || nWindowHeight <= 0)
        return result;
    result.bApplies = true;

    const int nLevel = std::max(0, std::min(input.nLevel, WHEEL_ZOOM_MAX_LEVEL));
    int nNewLevel = nLevel;
    if (input.nDelta > 0 && nLevel < WHEEL_ZOOM_MAX_LEVEL)
        nNewLevel = nLevel + 1;
    else if (input.nDelta <= 0 && nLevel > 0)
        nNewLevel = nLevel - 1;
    if (nNewLevel == input.nLevel)
        return result;

    const int64_t x = Clamp(int64_t(input.x) - input.rcWindow.left, 0, nWindowWidth);
    const int64_t y = Clamp(int64_t(input.y) - input.rcWindow.top, 0, nWindowHeight);
    result.bChanged = true;
    result.nLevel = nNewLevel;
    ZoomSide(x, nWindowWidth, input.rcZoom.left, input.rcZoom.right, input.rcPicture.right,
             LevelSize(nNewLevel, input.rcPicture.right), result.rcZoom.left, result.rcZoom.right);
    ZoomSide(y, nWindowHeight, input.rcZoom.top, input.rcZoom.bottom, input.rcPicture.bottom,
             LevelSize(nNewLevel, input.rcPicture.bottom), result.rcZoom.top, result.rcZoom.bottom);
    return result;
}
