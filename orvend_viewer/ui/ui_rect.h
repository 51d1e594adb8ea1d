// A rectangle with the platform RECT's layout, for the main window's
// arithmetic that tests call without the Windows headers.
#pragma once

#include <cstdint>

struct UI_RECT
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

inline int32_t UiRectWidth(const UI_RECT& rc)
{
    return rc.right - rc.left;
}

inline int32_t UiRectHeight(const UI_RECT& rc)
{
    return rc.bottom - rc.top;
}

inline bool operator==(const UI_RECT& a, const UI_RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline bool operator!=(const UI_RECT& a, const UI_RECT& b)
{
    return !(a == b);
}
