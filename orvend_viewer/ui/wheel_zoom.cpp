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

// The picture point the cursor stands for, scaled by the zoom source's far
// edge as the window always has.
int32_t Centre(int32_t nPoint, int32_t nWindowStart, int32_t nWindowSize, int32_t nZoomFar, int32_t nPictureFar)
{
    const int64_t nInWindow = Clamp(int64_t(nPoint) - nWindowStart, 0, nWindowSize);
    return Clamp(int64_t(nZoomFar) * nInWindow / nWindowSize, 0, std::max(nPictureFar, 0));
}

UI_RECT ZoomSource(int nLevel, const UI_RECT& rcPicture, int32_t cx, int32_t cy)
{
    if (nLevel == 0)
        return rcPicture;
    const int64_t w = (kZoomSteps - nLevel) * rcPicture.right / kZoomSteps;
    const int64_t h = (kZoomSteps - nLevel) * rcPicture.bottom / kZoomSteps;
    const int64_t hx = w / 2 + 1;
    const int64_t hy = h / 2 + 1;
    // Cut at the picture's edges, not shifted back inside: near an edge the
    // source is smaller than the level says.
    UI_RECT rc;
    rc.left = int32_t(std::max<int64_t>(cx - hx, 0));
    rc.top = int32_t(std::max<int64_t>(cy - hy, 0));
    rc.right = int32_t(std::min<int64_t>(cx + hx, rcPicture.right));
    rc.bottom = int32_t(std::min<int64_t>(cy + hy, rcPicture.bottom));
    return rc;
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

    const int32_t cx = Centre(input.x, input.rcWindow.left, nWindowWidth, input.rcZoom.right, input.rcPicture.right);
    const int32_t cy = Centre(input.y, input.rcWindow.top, nWindowHeight, input.rcZoom.bottom, input.rcPicture.bottom);
    result.bChanged = true;
    result.nLevel = nNewLevel;
    result.rcZoom = ZoomSource(nNewLevel, input.rcPicture, cx, cy);
    return result;
}
