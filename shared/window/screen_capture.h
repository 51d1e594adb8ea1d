// A still image of a region of the screen: whatever shows there, other
// windows included, written as a bottom-up 24-bit BMP file. Both programs'
// still captures use it.
#pragma once

#include "afx/afx_windows.h"

// rcScreen in screen pixels. TRUE when the whole file is written; FALSE for
// an empty rectangle, a bitmap that cannot be made or a file that cannot be
// written, and then no file of that name is left behind.
BOOL CaptureScreenToBmp(LPCWSTR pszPath, const RECT& rcScreen);
