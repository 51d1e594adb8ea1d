// What a window test reads back from the screen: a window's pixel, waiting
// for a colour to show there, a window's size, and a client point packed as
// a mouse message's lParam; and where it puts the cursor and its window.
#pragma once

#include "tests/support/window_wait.h"

#include <windows.h>

namespace window_pixels
{

inline COLORREF PixelOf(HWND hWnd, int x, int y)
{
    HDC hDC = ::GetDC(hWnd);
    const COLORREF clr = ::GetPixel(hDC, x, y);
    ::ReleaseDC(hWnd, hDC);
    return clr;
}

inline bool ShowsColour(HWND hWnd, int x, int y, COLORREF clr)
{
    return window_wait::WaitFor([&] { return PixelOf(hWnd, x, y) == clr; });
}

inline SIZE WindowSize(HWND hWnd)
{
    RECT rc {};
    ::GetWindowRect(hWnd, &rc);
    return SIZE {rc.right - rc.left, rc.bottom - rc.top};
}

inline LPARAM At(int x, int y)
{
    return MAKELPARAM(x, y);
}

// Far from every test window, so no hover starts by accident.
inline void ParkCursor()
{
    ::SetCursorPos(1270, 1010);
}

// Shown above every other window, so that the window under a point of it (a
// release point, the cursor) is its own.
inline void ShowOnTop(HWND hWnd)
{
    ::SetWindowPos(hWnd, HWND_TOPMOST, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

} // namespace window_pixels
