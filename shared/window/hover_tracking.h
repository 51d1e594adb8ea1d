// Asking Windows for the mouse-hover and mouse-leave notifications that the
// image buttons and check boxes of both programs change their look by.
#pragma once

#include "afx/afx_windows.h"

// The control shows its hover look at once: the look is feedback, not a
// tool tip's delay.
constexpr DWORD kHoverTimeMs = 1;

// Requests WM_MOUSEHOVER (after dwHoverMs) and WM_MOUSELEAVE for hWnd; TRUE
// when the request was taken.
BOOL RequestHoverAndLeave(HWND hWnd, DWORD dwHoverMs = kHoverTimeMs);
