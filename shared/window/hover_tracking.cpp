/*
 * Fills one TRACKMOUSEEVENT asking for both notifications on hWnd and hands it to Windows.
 */
#include "shared/window/hover_tracking.h"

BOOL RequestHoverAndLeave(HWND hWnd, DWORD dwHoverMs)
{
    TRACKMOUSEEVENT tme {};
    tme.cbSize = sizeof(tme);
    tme.dwFlags = TME_HOVER | TME_LEAVE;
    tme.hwndTrack = hWnd;
    tme.dwHoverTime = dwHoverMs;
    return ::TrackMouseEvent(&tme);
}
