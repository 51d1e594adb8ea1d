// The mouse-wheel zoom of the channel shown alone: each notch forward shows
// a thirtieth less of the picture each way, each notch back a thirtieth
// more, and the picture point under the cursor stays under it. The cursor
// is taken in the channel window's own place, so zooming in and out again
// at one point comes back to the same part of the picture.
#pragma once

#include <cstdint>

#include "orvend_viewer/ui/ui_rect.h"

constexpr int WHEEL_ZOOM_MAX_LEVEL = 29;

struct WHEEL_ZOOM_INPUT
{
    int nLevel;        // the display control's zoom level
    int32_t nDelta;    // the wheel delta: above 0 zooms in
    UI_RECT rcZoom;    // the zoom source, the part of the picture shown now
    UI_RECT rcPicture; // (0, 0, picture width, picture height)
    UI_RECT rcWindow;  // the channel window, in the coordinates of the point
    int32_t x;         // the cursor
    int32_t y;
};

struct WHEEL_ZOOM_RESULT
{
    bool bApplies; // false on a window with no area: nothing at all changes, not even the zoom flag
    bool bChanged; // the level moved: store nLevel and rcZoom, repaint the window
    int nLevel;
    UI_RECT rcZoom;
};

// The cursor counts at the nearest point of the window: a wheel message goes
// to the focus window wherever the cursor is, and a centre off the picture
// would cut the zoom source down to nothing.
WHEEL_ZOOM_RESULT WheelZoom(const WHEEL_ZOOM_INPUT& input);
